#pragma once
// Address patterns of the permission table, in the URL Pattern standard's string form, for
// the patterns this program writes: a literal scheme and host, an optional literal port,
// and a path in which "*" matches any run of characters. As the standard has it, a pattern
// without a port matches only the scheme's default port, and the user, password, query
// and fragment, not written, match anything.
#include <expected>
#include <string>
#include <string_view>

#include "pages/page_address.h"

namespace tavo {

struct UrlPattern {
    std::string text;
    std::string scheme;
    std::string host;
    std::string port;  // empty: the default port only
    std::string path;  // "*" is the only special character
};

// The error names the pattern; any syntax beyond the form above is refused, so a pattern
// never matches more than it seems to.
std::expected<UrlPattern, std::string> parse_url_pattern(std::string_view text);

bool url_pattern_matches(const UrlPattern& pattern, const Address& address);

// Glob match of a window label: "*" any run, "?" one character.
bool glob_matches(std::string_view pattern, std::string_view text);

}  // namespace tavo
