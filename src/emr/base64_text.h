#pragma once
// Base64 (the standard alphabet, padded) of screenshot bytes, as the locate and verify bodies
// carry them.
#include <string>
#include <string_view>

namespace tavo {

std::string base64_text(std::string_view bytes);

}  // namespace tavo
