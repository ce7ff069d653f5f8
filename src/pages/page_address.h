#pragma once
// The local page address and the parts of page addresses that the permission check reads.
#include <optional>
#include <string>
#include <string_view>

namespace tavo {

// Local pages are served at "tavo-page://local/<file>"; a page is local only when both its
// scheme and its host are exactly these (no user, password or port).
inline constexpr std::string_view local_page_scheme = "tavo-page";
inline constexpr std::string_view local_page_host = "local";
inline constexpr std::string_view local_page_origin = "tavo-page://local";
// The address the command channel is known by in the page policy. The channel itself runs
// over the web view's own transport, so nothing is ever fetched from it.
inline constexpr std::string_view channel_endpoint = "tavo-ipc://local";

// "tavo-page://local/<name>", with "?<query>" when a query is given (already encoded).
std::string local_page_url(std::string_view name, std::string_view query = {});

// An absolute address split into its parts: scheme and host lower-case, a port equal to
// the scheme's default left out, the path "/" when a special scheme has none.
struct Address {
    std::string scheme;
    std::string username;
    std::string password;
    std::string host;  // an IPv6 address keeps its brackets
    std::string port;  // empty: the default port
    std::string path;
    std::string query;     // without "?"
    std::string fragment;  // without "#"
    bool has_userinfo = false;
};

// Nothing when `text` is not an absolute address with a scheme.
std::optional<Address> parse_address(std::string_view text);

// "scheme://host[:port]" of an address (no user, password, path or query).
std::string origin_of(const Address& address);

// Whether the document at `address` is one of our local pages.
bool is_local_page_address(std::string_view address);

}  // namespace tavo
