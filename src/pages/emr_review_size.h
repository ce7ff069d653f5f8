#pragma once
#include <optional>
#include <string_view>

namespace tavo {

inline constexpr double review_width = 400;
inline constexpr double review_min_height = 80;
inline constexpr double review_max_height = 700;

// The review window's height for the page's content height: a decimal number (optional sign,
// no surrounding spaces) raised to the next whole pixel, since window sizes are whole logical
// pixels and a cut-off card would scroll, then clamped to 80..700. None for text that is no
// finite number, since a NaN would pass the clamp.
std::optional<double> review_height(std::string_view value);

}  // namespace tavo
