#pragma once
// Where the EMR Assist card goes: the bottom-right corner of a monitor's work area.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/monitors.h"
#include "platform/placed_window.h"

namespace tavo {

// A box in logical pixels: the EMR window the card sits beside.
struct ReferenceBox {
    double left = 0;
    double top = 0;
    double width = 0;
};

// The card's top-left corner in physical pixels, 16 pixels in from the work area's right and
// bottom edges at a width of 360 (both scaled by the monitor): on the first monitor whose
// bounds hold the box's top centre (20 pixels down) at that monitor's scale, else on the
// primary one; none without either. `height` is the card's current height in physical
// pixels; without it the card counts as 220 logical pixels high.
std::optional<platform::PixelPoint> assist_window_position(const std::vector<platform::Monitor>& monitors,
                                                           const std::optional<ReferenceBox>& box,
                                                           std::optional<std::uint32_t> height);

}  // namespace tavo
