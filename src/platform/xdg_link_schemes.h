#pragma once
// Link schemes on an XDG desktop: a desktop entry with x-scheme-handler types in the user's
// applications folder, made the default with xdg-mime; start links from the command line.
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/link_schemes.h"

namespace platform {

struct LinkHandlerPlaces {
    std::filesystem::path data_home;  // ${XDG_DATA_HOME:-~/.local/share}
    std::filesystem::path home;
    std::filesystem::path program;    // the running program's own path
};

// The stable launcher ~/.local/bin/tavo-desktop when the program runs from the per-user
// install (<data home>/<identifier>/versions/) and the launcher is there; else the program.
std::filesystem::path handler_program(const LinkHandlerPlaces& places, std::string_view identifier);

// Whether the path can stand unquoted as the first word of Exec. Debian 12's xdg-open takes
// that word with `read` and runs `which` on it unquoted, so blanks, quotes, glob and shell
// characters, "%" and anything outside a small ASCII set would break or change it.
bool is_plain_exec_path(std::string_view path);

// "<identifier>.desktop".
std::string desktop_file_id(std::string_view identifier);

std::string desktop_entry_text(std::string_view name, const std::filesystem::path& exec,
                               const std::vector<std::string>& schemes);

// Writes the entry (atomically, 0600) and returns the commands that make it the default
// handler, in order. A program path that cannot stand in Exec is reached through a link
// under <data home>/<identifier>/.
std::expected<std::vector<std::vector<std::string>>, std::string> write_link_handler(
    const LinkHandlerPlaces& places, std::string_view identifier, std::string_view name,
    const std::vector<std::string>& schemes);

class XdgLinkSchemes final : public LinkSchemes {
public:
    XdgLinkSchemes(std::string identifier, std::string name);
    std::expected<void, std::string> register_schemes(const std::vector<std::string>& schemes) override;
    std::expected<std::vector<std::string>, std::string> start_links() override;
    void listen(LinkListener listener) override;
    void take_second_start(const std::vector<std::string>& arguments) override;

private:
    std::vector<std::string> schemes() const;

    const std::string identifier_;
    const std::string name_;
    mutable std::mutex mutex_;
    std::vector<std::string> schemes_;
    LinkListener listener_;
};

}  // namespace platform
