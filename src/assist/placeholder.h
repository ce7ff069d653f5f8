#pragma once
#include <string>
#include <string_view>

namespace tavo {

// The form in which placeholder names are compared and stored: trimmed, surrounding braces
// removed, trimmed again, ASCII letters lower-cased.
std::string normalize_placeholder(std::string_view text);

}  // namespace tavo
