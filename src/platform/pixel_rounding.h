#pragma once
// Pixel values from floating-point arithmetic: rounded to the nearest whole pixel and held
// inside the integer's range (not a number counts as 0), so odd scale factors or stored
// positions can never overflow a coordinate.
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

inline std::int32_t to_int32(double value) {
    if (std::isnan(value)) return 0;
    if (value <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (value >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::lround(value));
}

inline std::uint32_t to_uint32(double value) {
    if (!(value > 0)) return 0;
    if (value >= std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(std::lround(value));
}

}  // namespace platform
