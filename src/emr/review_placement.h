#pragma once
// Where the review window goes: the top-right corner of the EMR window's monitor.
#include <cstdint>
#include <optional>
#include <vector>

#include "emr/window_rect.h"

namespace tavo {

// A monitor in physical pixels with its scale factor.
struct MonitorArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double scale = 1;
    bool primary = false;
};

struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// The review window's top-left corner, 16 pixels in from the top and right edges at a width of
// 400 (all scaled): on the first monitor that holds the anchor's top centre (20 pixels down),
// else on the primary monitor; none without either.
std::optional<ScreenPoint> emr_review_position(const std::vector<MonitorArea>& monitors,
                                               const std::optional<WindowRect>& anchor);

}  // namespace tavo
