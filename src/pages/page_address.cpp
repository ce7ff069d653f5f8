#include "pages/page_address.h"

#include <uriparser/Uri.h>

#include <algorithm>
#include <cctype>

namespace tavo {
namespace {

std::string range_text(const UriTextRangeA& range) {
    if (!range.first || !range.afterLast) return {};
    return std::string(range.first, range.afterLast);
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool is_special(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

std::string_view default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return "80";
    if (scheme == "https" || scheme == "wss") return "443";
    if (scheme == "ftp") return "21";
    return {};
}

// Browsers leave some characters unescaped in paths and queries ("|", "^", "{", non-ASCII
// bytes) that the generic URI syntax does not allow; escape them after the authority so
// the parser reads every address a document can have.
std::string escape_after_authority(std::string_view text) {
    std::size_t start = 0;
    if (auto scheme_end = text.find("://"); scheme_end != std::string_view::npos) {
        start = text.find_first_of("/?#", scheme_end + 3);
        if (start == std::string_view::npos) return std::string(text);
    }
    static constexpr std::string_view allowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#@!$&'()*+,;=%";
    std::string out(text.substr(0, start));
    bool in_fragment = false;
    std::string_view rest = text.substr(start);
    for (std::size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        // A second "#" (legal inside a browser's fragment) and a "%" that starts no escape
        // are not legal for the parser.
        bool stray_percent = c == '%' && !(i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
                                           std::isxdigit(static_cast<unsigned char>(rest[i + 2])));
        bool keep = allowed.find(c) != std::string_view::npos && !(c == '#' && in_fragment) && !stray_percent;
        if (c == '#') in_fragment = true;
        if (keep) {
            out += c;
        } else {
            static constexpr char hex[] = "0123456789ABCDEF";
            auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

}  // namespace

std::string local_page_url(std::string_view name, std::string_view query) {
    std::string url = std::string(local_page_origin) + "/" + std::string(name);
    if (!query.empty()) url += "?" + std::string(query);
    return url;
}

std::optional<Address> parse_address(std::string_view text) {
    // Control characters and blanks never belong to a document's address.
    if (text.empty() || std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; }))
        return std::nullopt;
    std::string escaped = escape_after_authority(text);
    UriUriA uri;
    const char* error_pos = nullptr;
    if (uriParseSingleUriA(&uri, escaped.c_str(), &error_pos) != URI_SUCCESS) return std::nullopt;
    Address address;
    address.scheme = lower(range_text(uri.scheme));
    if (address.scheme.empty()) {
        uriFreeUriMembersA(&uri);
        return std::nullopt;
    }
    std::string userinfo = range_text(uri.userInfo);
    address.has_userinfo = uri.userInfo.first != nullptr;
    if (auto colon = userinfo.find(':'); colon != std::string::npos) {
        address.username = userinfo.substr(0, colon);
        address.password = userinfo.substr(colon + 1);
    } else {
        address.username = userinfo;
    }
    address.host = lower(range_text(uri.hostText));
    if (uri.hostData.ip6 || uri.hostData.ipFuture.first) address.host = "[" + address.host + "]";
    address.port = range_text(uri.portText);
    if (address.port == default_port(address.scheme)) address.port.clear();
    for (const UriPathSegmentA* segment = uri.pathHead; segment; segment = segment->next) {
        if (segment != uri.pathHead || uri.absolutePath || uri.hostText.first) address.path += "/";
        address.path += range_text(segment->text);
    }
    if (address.path.empty() && is_special(address.scheme)) address.path = "/";
    address.query = range_text(uri.query);
    address.fragment = range_text(uri.fragment);
    uriFreeUriMembersA(&uri);
    return address;
}

std::string origin_of(const Address& address) {
    std::string origin = address.scheme + "://" + address.host;
    if (!address.port.empty()) origin += ":" + address.port;
    return origin;
}

bool is_local_page_address(std::string_view text) {
    auto address = parse_address(text);
    return address && address->scheme == local_page_scheme && address->host == local_page_host &&
           !address->has_userinfo && address->port.empty();
}

}  // namespace tavo
