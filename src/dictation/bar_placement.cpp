#include "dictation/bar_placement.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavo {
namespace {

using i64 = std::int64_t;
constexpr i64 i32_min = std::numeric_limits<std::int32_t>::min();
constexpr i64 i32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::chrono::milliseconds own_move_age{250};
constexpr std::int32_t own_move_slack = 2;

std::int32_t saturate(i64 value) { return static_cast<std::int32_t>(std::clamp(value, i32_min, i32_max)); }

std::int32_t saturate(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(i32_min)) return static_cast<std::int32_t>(i32_min);
    if (value >= static_cast<double>(i32_max)) return static_cast<std::int32_t>(i32_max);
    return static_cast<std::int32_t>(value);
}

bool holds(const platform::PixelRect& rect, i64 x, i64 y) {
    return x >= rect.x && y >= rect.y && x < static_cast<i64>(rect.x) + rect.width &&
           y < static_cast<i64>(rect.y) + rect.height;
}

}  // namespace

std::int32_t to_i32(double value) { return saturate(std::trunc(value)); }

std::int32_t round_i32(double value) { return saturate(std::round(value)); }

double usable_scale(double scale) { return std::isfinite(scale) && scale > 0 ? scale : 1.0; }

std::optional<platform::Monitor> monitor_at_point(const std::vector<platform::Monitor>& monitors, std::int32_t x,
                                                  std::int32_t y) {
    for (const platform::Monitor& monitor : monitors)
        if (holds(monitor.rect, x, y)) return monitor;
    return std::nullopt;
}

std::string monitor_key(const platform::Monitor& monitor) {
    return fmt::format("{}@{},{}", monitor.name.empty() ? "screen" : monitor.name, monitor.rect.x, monitor.rect.y);
}

std::optional<HudPosition> find_hud_position(const std::vector<HudPosition>& positions, std::string_view key) {
    for (const HudPosition& position : positions)
        if (position.monitor == key) return position;
    return std::nullopt;
}

BarAnchor choose_bar_anchor(const platform::Monitor& monitor, double pill_height,
                            const std::vector<HudPosition>& positions) {
    const double s = usable_scale(monitor.scale);
    const i64 pill = to_i32(pill_height * s);
    const i64 width = to_i32(bar_logical_width * s);
    const platform::PixelRect& area = monitor.work_area;
    const i64 wx = area.x, wy = area.y, ww = area.width, wh = area.height;

    if (auto stored = find_hud_position(positions, monitor_key(monitor))) {
        const i64 left = wx + round_i32(stored->x * s);
        const i64 bottom = wy + round_i32(stored->bottom * s);
        if (left >= wx && bottom <= wy + wh && left + width <= wx + ww && bottom - pill >= wy)
            return {saturate(left + width), saturate(bottom)};
    }
    const i64 left = wx + ww - round_i32(10 * s) - width;
    const i64 bottom = wy + pill + round_i32(52 * s);
    return {saturate(left + width), saturate(bottom)};
}

BarGeometry bar_geometry(const BarAnchor& anchor, double content_height, double pill_height, double bar_width,
                         double scale, const std::vector<platform::Monitor>& monitors) {
    const double s = usable_scale(scale);
    const i64 right = anchor.right, bottom = anchor.bottom;
    const i64 pill = to_i32(pill_height * s);
    const i64 height = to_i32(content_height * s);
    const i64 width = to_i32(bar_width * s);

    i64 area_top = -1073741824, area_height = 2147483647;
    if (auto monitor = monitor_at_point(monitors, saturate(right - 1), saturate(bottom - 1))) {
        area_top = monitor->work_area.y;
        area_height = monitor->work_area.height;
    }
    i64 top = bottom - height;
    bool below = false;
    if (height > pill && top < area_top) {
        const bool fits_below = bottom - pill + height <= area_top + area_height;
        const bool more_room_below = area_top + area_height - (bottom - pill) > bottom - area_top;
        if (fits_below || more_room_below) {
            below = true;
            top = bottom - pill;
        }
    }
    BarGeometry out;
    out.menu_below = below;
    out.rect = {saturate(right - width), saturate(top), static_cast<std::uint32_t>(std::max<i64>(1, width)),
                static_cast<std::uint32_t>(std::max<i64>(1, height))};
    return out;
}

bool move_is_own(const std::optional<BarPlacement>& last, std::int32_t x, std::int32_t y,
                 std::chrono::steady_clock::time_point now) {
    if (!last) return false;
    const bool near = std::llabs(static_cast<i64>(last->x) - x) <= own_move_slack &&
                      std::llabs(static_cast<i64>(last->y) - y) <= own_move_slack;
    return near || now - last->at < own_move_age;
}

BarAnchor anchor_after_move(const platform::WindowFrame& frame, double pill_height, bool menu_below) {
    const i64 x = frame.rect.x, y = frame.rect.y;
    const i64 down = menu_below ? static_cast<i64>(to_i32(pill_height * usable_scale(frame.scale)))
                                : static_cast<i64>(frame.rect.height);
    return {saturate(x + static_cast<i64>(frame.rect.width)), saturate(y + down)};
}

std::optional<HudPosition> position_to_save(const BarAnchor& anchor, const std::vector<platform::Monitor>& monitors) {
    const i64 right = anchor.right, bottom = anchor.bottom;
    auto monitor = monitor_at_point(monitors, saturate(right - 1), saturate(bottom - 1));
    if (!monitor) return std::nullopt;
    const double s = usable_scale(monitor->scale);
    const i64 width = to_i32(bar_logical_width * s);
    HudPosition position;
    position.monitor = monitor_key(*monitor);
    position.x = round_i32(static_cast<double>(right - width - monitor->work_area.x) / s);
    position.bottom = round_i32(static_cast<double>(bottom - monitor->work_area.y) / s);
    return position;
}

std::optional<std::vector<HudPosition>> positions_with(const std::vector<HudPosition>& positions,
                                                       const HudPosition& position) {
    if (auto stored = find_hud_position(positions, position.monitor);
        stored && stored->x == position.x && stored->bottom == position.bottom)
        return std::nullopt;
    std::vector<HudPosition> out;
    for (const HudPosition& kept : positions)
        if (kept.monitor != position.monitor) out.push_back(kept);
    out.push_back(position);
    if (out.size() > kept_bar_positions) out.erase(out.begin(), out.end() - kept_bar_positions);
    return out;
}

}  // namespace tavo
