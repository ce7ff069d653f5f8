#pragma once
// Link-scheme support: the program as the current user's handler of its link schemes, the
// links a start was given, and links that arrive later (a second start hands them over).
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The listener of the event `deep-link://new-url`; its payload is a JSON array of address
// texts in the order in which they arrived.
using LinkListener = std::function<void(const std::string& payload_json)>;

class LinkSchemes {
public:
    virtual ~LinkSchemes() = default;
    // Makes this program the current user's handler of each scheme. The slow part (the
    // desktop's default-handler tools) runs on a thread of its own; its errors are dropped.
    virtual std::expected<void, std::string> register_schemes(const std::vector<std::string>& schemes) = 0;
    // The links of a registered scheme that this start was given, in order. The argument
    // that carried each is blanked in the process's command line once read, since
    // /proc/PID/cmdline is readable by every user of the machine.
    virtual std::expected<std::vector<std::string>, std::string> start_links() = 0;
    virtual void listen(LinkListener listener) = 0;
    // A second start's arguments, its own path first: a lone argument that is a link of a
    // registered scheme is delivered to the listener, on the calling thread.
    virtual void take_second_start(const std::vector<std::string>& arguments) = 0;
};

// Whether `text` starts with one of `schemes` and a colon (ASCII case ignored).
bool is_scheme_link(std::string_view text, const std::vector<std::string>& schemes);

// The link a second start hands over: its only argument after its path, when that is a link
// of one of `schemes`.
std::optional<std::string> second_start_link(const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& schemes);

// The event payload of one link.
std::string link_payload(const std::string& link);

}  // namespace platform
