#pragma once
// Text as the fill and its checks count it: in code points, with Unicode's White_Space.
#include <cstddef>
#include <string>
#include <string_view>

#include "settings/settings_unicode.h"  // is_white_space

namespace tavo {

// UTF-8 to code points; byte sequences that are not UTF-8 become U+FFFD.
std::u32string to_code_points(std::string_view utf8);
std::string to_utf8(std::u32string_view text);

std::u32string_view trim_white_space(std::u32string_view text);

// The number of code points (a bad byte sequence counts as one).
std::size_t char_count(std::string_view utf8);

}  // namespace tavo
