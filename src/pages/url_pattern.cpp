#include "pages/url_pattern.h"

#include <algorithm>
#include <cctype>

namespace tavo {
namespace {

bool all_of(std::string_view text, std::string_view allowed) {
    return std::all_of(text.begin(), text.end(), [&](char c) { return allowed.find(c) != std::string_view::npos; });
}

constexpr std::string_view lower_alnum = "abcdefghijklmnopqrstuvwxyz0123456789";

// "*" matches any run of characters and, where `any_one` is given, "?" any one character;
// everything else matches itself.
bool wildcard_matches(std::string_view pattern, std::string_view text, bool any_one) {
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && (pattern[p] == text[t] || (any_one && pattern[p] == '?'))) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

std::expected<UrlPattern, std::string> parse_url_pattern(std::string_view text) {
    auto refuse = [&](std::string_view why) {
        return std::unexpected("address pattern \"" + std::string(text) + "\": " + std::string(why));
    };
    UrlPattern pattern;
    pattern.text = std::string(text);
    auto scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0) return refuse("no scheme");
    pattern.scheme = std::string(text.substr(0, scheme_end));
    if (!all_of(pattern.scheme, std::string(lower_alnum) + "+-.") || !std::isalpha(static_cast<unsigned char>(pattern.scheme[0])))
        return refuse("the scheme must be written out in lower case");
    std::string_view rest = text.substr(scheme_end + 3);
    auto path_start = rest.find('/');
    if (path_start == std::string_view::npos) return refuse("no path");
    std::string_view authority = rest.substr(0, path_start);
    pattern.path = std::string(rest.substr(path_start));
    if (auto colon = authority.find(':'); colon != std::string_view::npos) {
        pattern.port = std::string(authority.substr(colon + 1));
        authority = authority.substr(0, colon);
        if (pattern.port.empty() || !all_of(pattern.port, "0123456789")) return refuse("the port must be digits");
    }
    pattern.host = std::string(authority);
    if (pattern.host.empty() || !all_of(pattern.host, std::string(lower_alnum) + "-."))
        return refuse("the host must be a plain lower-case name");
    // Query, fragment and the standard's groups, names and escapes are not used here.
    if (pattern.path.find_first_of("?#()[]{}:\\+") != std::string::npos) return refuse("unsupported pattern syntax");
    return pattern;
}

bool url_pattern_matches(const UrlPattern& pattern, const Address& address) {
    return address.scheme == pattern.scheme && address.host == pattern.host && address.port == pattern.port &&
           wildcard_matches(pattern.path, address.path, false);
}

bool glob_matches(std::string_view pattern, std::string_view text) { return wildcard_matches(pattern, text, true); }

}  // namespace tavo
