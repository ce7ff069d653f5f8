#pragma once
#include <string>
#include <string_view>

namespace tavo {

// Removes line and block comments and trailing commas (a comma whose next character after
// White_Space is "}" or "]") outside JSON strings. Nothing replaces what is removed.
std::string repair_json_syntax(std::string_view text);

}  // namespace tavo
