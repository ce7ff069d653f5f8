#pragma once
// Geometry of windows the program places itself (the dictation bar), in physical pixels, so
// placement can be worked out per monitor whatever each monitor's scale.
#include <cstdint>

#include "platform/monitors.h"

namespace platform {

struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// A window's outer rectangle and the scale of the monitor it is on.
struct WindowFrame {
    PixelRect rect;
    double scale = 1;
    bool operator==(const WindowFrame&) const = default;
};

}  // namespace platform
