#include "emr/app_names.h"

#include <array>
#include <utility>

#include "emr/ascii_text.h"

namespace tavo {
namespace {

// Lower-case executable names and their display names; the Linux builds of the same
// applications sit beside the Windows names.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> display_names = {{
    {"java", "the Java app"},
    {"javaw", "the Java app"},
    {"excel", "Excel"},
    {"msedge", "Edge"},
    {"chrome", "Chrome"},
    {"firefox", "Firefox"},
    {"firefox-esr", "Firefox"},
    {"notepad", "Notepad"},
    {"wordpad", "WordPad"},
    {"winword", "Word"},
    {"outlook", "Outlook"},
    {"iexplore", "Internet Explorer"},
}};

}  // namespace

std::string image_file_name(std::string_view path) {
    if (auto cut = path.find_last_of("/\\"); cut != std::string_view::npos) path.remove_prefix(cut + 1);
    if (path.ends_with(".exe") || path.ends_with(".EXE")) path.remove_suffix(4);
    return std::string(path);
}

std::optional<std::string> process_image_path(const App& app, std::uint32_t pid) {
    auto path = app.desk().processes().image_path(pid);
    if (!path) return std::nullopt;
    return image_file_name(*path);
}

std::optional<std::string> front_app_name(const App& app, std::uint32_t pid) {
    auto exe = process_image_path(app, pid);
    if (!exe) return std::nullopt;
    return friendly_app_name(*exe);
}

std::string friendly_app_name(std::string_view exe) {
    std::string lower = ascii_lower(exe);
    for (const auto& [name, display] : display_names) {
        if (lower == name) return std::string(display);
    }
    return std::string(exe);
}

}  // namespace tavo
