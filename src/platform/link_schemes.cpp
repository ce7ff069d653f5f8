/*
 * Matches the text before a colon against the known schemes, picks the single link out of a second
 * start's arguments, and wraps a link as JSON array text.
 */
#include "platform/link_schemes.h"

#include <nlohmann/json.hpp>

namespace platform {

bool is_scheme_link(std::string_view text, const std::vector<std::string>& schemes) {
    for (const std::string& scheme : schemes) {
        // Checking the size first keeps the index in range: for scheme `abc`, the text `abc` is
        // skipped and `abc:` goes on to the comparison.
        if (text.size() <= scheme.size() || text[scheme.size()] != ':') continue;
        bool same = true;
        for (std::size_t i = 0; i < scheme.size() && same; ++i) {
            char c = text[i];
            // Only the text is lowered, so an entry of `schemes` must be lower case to match.
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = c == scheme[i];
        }
        if (same) return true;
    }
    return false;
}

std::optional<std::string> second_start_link(const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& schemes) {
    if (arguments.size() != 2 || !is_scheme_link(arguments[1], schemes)) return std::nullopt;
    return arguments[1];
}

std::string link_payload(const std::string& link) {
    // Link text is not always UTF-8; such a link is replaced rather than failing the dump.
    return nlohmann::json::array({link}).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace platform
