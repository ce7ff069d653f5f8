#pragma once
// Where the dictation bar goes, worked out in physical pixels per monitor: the anchor (right
// edge and bottom) from the stored position or the default corner, the window rectangle from
// the anchor and the content height, and what a user's drag leaves to remember.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictation/ptt_state.h"
#include "platform/monitors.h"
#include "platform/placed_window.h"
#include "settings/settings.h"

namespace tavo {

inline constexpr double bar_logical_width = 784;
inline constexpr std::size_t kept_bar_positions = 8;

// Scaled values to pixels: `to_i32` truncates toward zero, `round_i32` rounds half away from
// zero; both saturate to the 32-bit range and give 0 for NaN.
std::int32_t to_i32(double value);
std::int32_t round_i32(double value);
// A scale of 0, below 0 or not finite counts as 1.
double usable_scale(double scale);

// The first monitor whose bounds hold the point; none when none does.
std::optional<platform::Monitor> monitor_at_point(const std::vector<platform::Monitor>& monitors, std::int32_t x,
                                                  std::int32_t y);
// "{name}@{x},{y}" of the monitor's top-left corner; "screen" stands for a missing name.
std::string monitor_key(const platform::Monitor& monitor);
std::optional<HudPosition> find_hud_position(const std::vector<HudPosition>& positions, std::string_view key);

// The anchor on `monitor`: the stored position when the whole bar fits the work area there,
// else right edge 10 and top 52 logical pixels in from the work area's top-right corner.
BarAnchor choose_bar_anchor(const platform::Monitor& monitor, double pill_height,
                            const std::vector<HudPosition>& positions);

struct BarGeometry {
    platform::PixelRect rect;
    bool menu_below = false;
};
// The bar's rectangle for content `content_height` (logical) at `scale`: it grows upward from
// the anchor's bottom, and a menu that would leave the work area at the top opens below the
// pill when it fits there or there is more room below.
BarGeometry bar_geometry(const BarAnchor& anchor, double content_height, double pill_height, double bar_width,
                         double scale, const std::vector<platform::Monitor>& monitors);

// A move the program made itself (within 2 px of its last placement, or within 250 ms of it).
bool move_is_own(const std::optional<BarPlacement>& last, std::int32_t x, std::int32_t y,
                 std::chrono::steady_clock::time_point now);
// The anchor after the user moved the bar's outer frame to `frame`.
BarAnchor anchor_after_move(const platform::WindowFrame& frame, double pill_height, bool menu_below);

// The position to remember for the anchor on the monitor under it; none off every monitor.
std::optional<HudPosition> position_to_save(const BarAnchor& anchor, const std::vector<platform::Monitor>& monitors);
// The stored list with `position` as its monitor's only entry, last, and at most 8 entries;
// none when the list already holds exactly that entry.
std::optional<std::vector<HudPosition>> positions_with(const std::vector<HudPosition>& positions,
                                                       const HudPosition& position);

}  // namespace tavo
