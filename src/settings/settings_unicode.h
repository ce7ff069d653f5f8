#pragma once
// Unicode helpers shared by the settings code: White_Space trimming and upper-casing of
// UTF-8 text, and lenient conversions into UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavo {

// Whether the code point has the Unicode White_Space property.
bool is_white_space(char32_t c);

// The text without leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view utf8);

// Empty after trimming White_Space.
bool is_blank(std::string_view utf8);

// Full Unicode upper-casing, independent of any language (ß becomes SS).
std::string to_upper(std::string_view utf8);

// UTF-8 bytes as well-formed UTF-8: each maximal subpart of an ill-formed sequence becomes
// one U+FFFD. `replaced` (when given) tells whether anything was replaced.
std::string utf8_lenient(std::string_view bytes, bool* replaced = nullptr);

// UTF-16 code units (pairs of bytes in the given order; an odd last byte is ignored) as
// UTF-8, each unpaired surrogate becoming U+FFFD.
std::string utf16_lenient(std::string_view bytes, bool big_endian);

// Decodes one code point of well-formed UTF-8 at `pos` and moves `pos` past it. A byte
// that does not begin a well-formed sequence counts as one code point U+FFFD.
char32_t next_code_point(std::string_view utf8, std::size_t& pos);

}  // namespace tavo
