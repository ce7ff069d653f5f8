#include "platform/xdg_link_schemes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/command_line.h"
#include "platform/run_program.h"
#include "platform/threads.h"
#include "platform/xdg_folders.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

bool is_inside(const fs::path& path, const fs::path& folder) {
    auto rel = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !rel.empty() && *rel.begin() != ".." && *rel.begin() != ".";
}

std::expected<void, std::string> write_file_atomically(const fs::path& file, const std::string& text) {
    fs::path temp = file;
    temp += ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::unexpected("cannot write " + temp.string());
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    std::error_code ec;
    if (ok) fs::rename(temp, file, ec);
    if (!ok || ec) {
        fs::remove(temp, ec);
        return std::unexpected("cannot write " + file.string());
    }
    return {};
}

std::expected<void, std::string> make_folder(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return {};
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected("cannot create " + folder.string() + ": " + ec.message());
    fs::permissions(folder, fs::perms::owner_all, ec);
    return {};
}

// A link at `at` to `target`, replaced atomically.
std::expected<void, std::string> point_link(const fs::path& at, const fs::path& target) {
    std::error_code ec;
    if (fs::is_symlink(at, ec) && fs::read_symlink(at, ec) == target) return {};
    fs::path temp = at;
    temp += ".tmp";
    fs::remove(temp, ec);
    fs::create_symlink(target, temp, ec);
    if (!ec) fs::rename(temp, at, ec);
    if (ec) {
        fs::remove(temp, ec);
        return std::unexpected("cannot link " + at.string());
    }
    return {};
}

std::optional<LinkHandlerPlaces> current_places(std::string_view identifier) {
    auto data = xdg_app_folder(XdgKind::Data, identifier);
    const char* home = std::getenv("HOME");
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!data || ec || !home || *home != '/') return std::nullopt;
    return LinkHandlerPlaces{data->parent_path(), home, program};
}

}  // namespace

fs::path handler_program(const LinkHandlerPlaces& places, std::string_view identifier) {
    fs::path versions = places.data_home / std::string(identifier) / "versions";
    fs::path launcher = places.home / ".local" / "bin" / "tavo-desktop";
    if (is_inside(places.program, versions) && ::access(launcher.c_str(), X_OK) == 0) return launcher;
    return places.program;
}

bool is_plain_exec_path(std::string_view path) {
    if (path.empty() || path.front() != '/') return false;
    for (char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '.' || c == '_' || c == '-' || c == '+' || c == ',' || c == '@';
        if (!plain) return false;
    }
    return true;
}

std::string desktop_file_id(std::string_view identifier) { return std::string(identifier) + ".desktop"; }

std::string desktop_entry_text(std::string_view name, const fs::path& exec, const std::vector<std::string>& schemes) {
    std::string types;
    for (const std::string& scheme : schemes) types += "x-scheme-handler/" + scheme + ";";
    std::string out = "[Desktop Entry]\nType=Application\n";
    out += "Name=" + std::string(name) + "\n";
    out += "Exec=" + exec.string() + " %u\n";
    out += "Terminal=false\nNoDisplay=true\n";
    out += "MimeType=" + types + "\n";
    return out;
}

std::expected<std::vector<std::vector<std::string>>, std::string> write_link_handler(
    const LinkHandlerPlaces& places, std::string_view identifier, std::string_view name,
    const std::vector<std::string>& schemes) {
    if (schemes.empty()) return std::vector<std::vector<std::string>>{};
    fs::path exec = handler_program(places, identifier);
    if (!is_plain_exec_path(exec.string())) {
        fs::path folder = places.data_home / std::string(identifier);
        fs::path link = folder / "tavo-desktop-link";
        if (!is_plain_exec_path(link.string()))
            return std::unexpected("no path to the program can stand in a desktop entry: " + link.string());
        if (auto made = make_folder(folder); !made) return std::unexpected(made.error());
        if (auto linked = point_link(link, exec); !linked) return std::unexpected(linked.error());
        exec = link;
    }
    fs::path applications = places.data_home / "applications";
    if (auto made = make_folder(applications); !made) return std::unexpected(made.error());
    std::string id = desktop_file_id(identifier);
    if (auto written = write_file_atomically(applications / id, desktop_entry_text(name, exec, schemes)); !written)
        return std::unexpected(written.error());
    std::vector<std::vector<std::string>> commands{{"update-desktop-database", applications.string()}};
    for (const std::string& scheme : schemes) commands.push_back({"xdg-mime", "default", id, "x-scheme-handler/" + scheme});
    return commands;
}

XdgLinkSchemes::XdgLinkSchemes(std::string identifier, std::string name)
    : identifier_(std::move(identifier)), name_(std::move(name)) {}

std::vector<std::string> XdgLinkSchemes::schemes() const {
    std::lock_guard lock(mutex_);
    return schemes_;
}

std::expected<void, std::string> XdgLinkSchemes::register_schemes(const std::vector<std::string>& schemes) {
    {
        std::lock_guard lock(mutex_);
        schemes_ = schemes;
    }
    auto places = current_places(identifier_);
    if (!places) return std::unexpected(std::string("no applications folder for the link handler"));
    auto commands = write_link_handler(*places, identifier_, name_, schemes);
    if (!commands) return std::unexpected(commands.error());
    // The desktop's tools may be slow or missing; their errors change nothing here.
    auto started = spawn_thread({}, [commands = std::move(*commands)] {
        for (const auto& command : commands) (void)run_program(command);
    });
    if (!started) return std::unexpected(started.error());
    return {};
}

std::expected<std::vector<std::string>, std::string> XdgLinkSchemes::start_links() {
    auto arguments = own_command_line();
    if (!arguments) return std::unexpected(arguments.error());
    std::vector<std::string> known = schemes();
    std::vector<std::string> links;
    std::vector<std::size_t> carriers;
    for (std::size_t i = 1; i < arguments->size(); ++i) {
        if (!is_scheme_link((*arguments)[i], known)) continue;
        links.push_back((*arguments)[i]);
        carriers.push_back(i);
    }
    if (!carriers.empty()) (void)blank_own_arguments(carriers);
    return links;
}

void XdgLinkSchemes::listen(LinkListener listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

void XdgLinkSchemes::take_second_start(const std::vector<std::string>& arguments) {
    auto link = second_start_link(arguments, schemes());
    if (!link) return;
    LinkListener listener;
    {
        std::lock_guard lock(mutex_);
        listener = listener_;
    }
    if (listener) listener(link_payload(*link));
}

}  // namespace platform
