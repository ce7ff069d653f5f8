/*
 * Converts between UTF-8 and code points by way of ICU's UTF-16 strings, so counting and trimming
 * never split a character's encoding.
 */
#include "emr/fill_text.h"

#include <unicode/unistr.h>

namespace tavo {

std::u32string to_code_points(std::string_view utf8) {
    const icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
    std::u32string out;
    out.reserve(static_cast<std::size_t>(u.length()));
    // The index counts UTF-16 units, so it must advance by code point: U+1F600 takes two units but
    // yields one entry.
    for (std::int32_t i = 0; i < u.length();) {
        const UChar32 c = u.char32At(i);
        out.push_back(static_cast<char32_t>(c));
        i = u.moveIndex32(i, 1);
    }
    return out;
}

std::string to_utf8(std::u32string_view text) {
    icu::UnicodeString u;
    for (char32_t c : text) u.append(static_cast<UChar32>(c));
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::u32string_view trim_white_space(std::u32string_view text) {
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && is_white_space(text[start])) ++start;
    while (end > start && is_white_space(text[end - 1])) --end;
    // The result is a view into the caller's text and must not outlive it; all-white input gives
    // an empty view.
    return text.substr(start, end - start);
}

std::size_t char_count(std::string_view utf8) { return to_code_points(utf8).size(); }

}  // namespace tavo
