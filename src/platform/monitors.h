#pragma once
// The monitors of the desktop as the framework reports them, in physical pixels.
#include <cstdint>
#include <string>

namespace platform {

struct PixelRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PixelRect&) const = default;
};

struct Monitor {
    std::string name;     // the output's name ("screen" under Xvfb); may be empty
    PixelRect rect;       // the whole monitor
    PixelRect work_area;  // the monitor less panels and docks
    double scale = 1;     // physical pixels per logical pixel
    bool primary = false;
    bool operator==(const Monitor&) const = default;
};

}  // namespace platform
