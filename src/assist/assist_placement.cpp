/*
 * Works out where the card's top-left corner goes, in physical pixels. A monitor is chosen first,
 * then the card's size and margin are scaled by it and subtracted from the far corner of its work
 * area. The sums are done in 64 bits and clamped only at the end, so extreme monitor coordinates
 * cannot overflow.
 */
#include "assist/assist_placement.h"

#include <limits>

#include "dictation/bar_placement.h"

namespace tavo {
namespace {

constexpr double card_width = 360;
constexpr double card_height = 220;
constexpr double edge_margin = 16;
constexpr double box_drop = 20;

std::int32_t clamp32(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// The left and top edges are inside, the right and bottom edges outside, so a point on the border
// of two adjoining monitors belongs to one of them only. The cast to double keeps the sum from
// overflowing.
bool holds(const platform::PixelRect& rect, double x, double y) {
    return x >= rect.x && y >= rect.y && x < static_cast<double>(rect.x) + rect.width &&
           y < static_cast<double>(rect.y) + rect.height;
}

const platform::Monitor* monitor_for(const std::vector<platform::Monitor>& monitors,
                                     const std::optional<ReferenceBox>& box) {
    if (box) {
        for (const platform::Monitor& monitor : monitors) {
            // The box is in logical pixels and the monitor bounds in physical ones, so the point
            // is scaled anew for each candidate. With left 100, width 800, top 50 and scale 1.5 it
            // is (750, 105).
            const double x = (box->left + box->width * 0.5) * monitor.scale;
            const double y = (box->top + box_drop) * monitor.scale;
            if (holds(monitor.rect, x, y)) return &monitor;
        }
    }
    for (const platform::Monitor& monitor : monitors)
        if (monitor.primary) return &monitor;
    return nullptr;
}

}  // namespace

std::optional<platform::PixelPoint> assist_window_position(const std::vector<platform::Monitor>& monitors,
                                                           const std::optional<ReferenceBox>& box,
                                                           std::optional<std::uint32_t> height) {
    const platform::Monitor* monitor = monitor_for(monitors, box);
    if (!monitor) return std::nullopt;
    const double scale = monitor->scale;
    const std::int64_t w = to_i32(card_width * scale);
    const std::int64_t m = to_i32(edge_margin * scale);
    // A given height is already physical and must not be scaled again.
    const std::int64_t h = height ? static_cast<std::int64_t>(*height) : to_i32(card_height * scale);
    const platform::PixelRect& work = monitor->work_area;
    // For a work area of 1920 by 1040 at (0, 0), scale 1.5 and no height: w 540, m 24, h 330,
    // which puts the corner at (1356, 686).
    const std::int64_t x = static_cast<std::int64_t>(work.x) + work.width - w - m;
    const std::int64_t y = static_cast<std::int64_t>(work.y) + work.height - h - m;
    return platform::PixelPoint{clamp32(x), clamp32(y)};
}

}  // namespace tavo
