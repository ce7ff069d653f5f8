#pragma once
// ASCII-only case handling for names read from other applications (executables, hosts).
#include <string>
#include <string_view>

namespace tavo {

std::string ascii_lower(std::string_view text);
bool ascii_iequal(std::string_view a, std::string_view b);

}  // namespace tavo
