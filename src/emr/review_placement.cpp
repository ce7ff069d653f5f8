/*
 * Works out the top-left corner of the review card from the monitor list and an optional anchor.
 * It first picks a monitor, then measures back from that monitor's right edge, in 64-bit integers
 * that are clamped to 32 bits only at the end.
 */
#include "emr/review_placement.h"

#include <cmath>
#include <limits>

namespace tavo {
namespace {

constexpr double review_width = 400;
constexpr double edge_margin = 16;
constexpr double anchor_drop = 20;

// Toward zero, saturating at the 32-bit limits; not a number is 0.
std::int64_t whole(double value) {
    // These checks come before the cast because converting a NaN or an out-of-range double to an
    // integer is undefined.
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int64_t>(std::trunc(value));
}

std::int32_t clamp32(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// The left and top edges belong to the monitor, the right and bottom edges do not, so a point on a
// shared border falls on one monitor only.
bool holds(const MonitorArea& monitor, double x, double y) {
    return x >= monitor.x && y >= monitor.y && x < static_cast<double>(monitor.x) + monitor.width &&
           y < static_cast<double>(monitor.y) + monitor.height;
}

}  // namespace

std::optional<ScreenPoint> emr_review_position(const std::vector<MonitorArea>& monitors,
                                               const std::optional<WindowRect>& anchor) {
    const MonitorArea* chosen = nullptr;
    if (anchor) {
        for (const MonitorArea& monitor : monitors) {
            // The anchor is scaled by the monitor under test: x 100 and width 800 at scale 1.5
            // give 750.
            const double x = (anchor->x + anchor->width / 2) * monitor.scale;
            const double y = (anchor->y + anchor_drop) * monitor.scale;
            if (holds(monitor, x, y)) {
                chosen = &monitor;
                break;
            }
        }
    }
    if (!chosen) {
        for (const MonitorArea& monitor : monitors) {
            if (monitor.primary) {
                chosen = &monitor;
                break;
            }
        }
    }
    if (!chosen) return std::nullopt;
    const double scale = chosen->scale;
    // A monitor at x 0, 1920 wide, with scale 1.5 gives 1920 - 600 - 24 = 1296.
    const std::int64_t x = static_cast<std::int64_t>(chosen->x) + chosen->width - whole(review_width * scale) -
                           whole(edge_margin * scale);
    const std::int64_t y = static_cast<std::int64_t>(chosen->y) + whole(edge_margin * scale);
    return ScreenPoint{clamp32(x), clamp32(y)};
}

}  // namespace tavo
