/*
 * Looks through this user's processes for another running copy of the program, judging each by the
 * path of its program file alone.
 */
#include "settings/other_copy.h"

#include <algorithm>

namespace tavo {
namespace {

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    // Changes A to Z only, so the other bytes of a UTF-8 path stay as they are in any locale.
    std::ranges::transform(out, out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return out;
}

}  // namespace

std::optional<std::string> copy_name_of(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The whole file name must match: "/opt/TAVO-Desktop" counts, "/opt/tavo-desktop-helper" does
    // not.
    if (ascii_lower(file) != "tavo-desktop") return std::nullopt;
    if (ascii_lower(path).find("staging") != std::string::npos) return "TAVO Desktop Staging";
    return "TAVO Desktop";
}

std::optional<std::string> find_other_copy(const App& app) {
    auto& processes = app.desk().processes();
    const std::uint32_t own = processes.own_process_id();
    for (std::uint32_t pid : app.desk().process_list().same_user_processes()) {
        if (pid == 0 || pid == own) continue;
        auto path = processes.image_path(pid);
        // A process whose path cannot be had is passed over and does not end the search.
        if (!path) continue;
        if (auto name = copy_name_of(*path)) return name;
    }
    return std::nullopt;
}

}  // namespace tavo
