#pragma once
// The fill's checks of one box: where to click it now, whether the page re-created or moved
// it, and whether the caret is somewhere else.
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "emr/fill_result.h"
#include "emr/locate_records.h"
#include "shell/app.h"

namespace tavo {

// A planned target as the fill resolved it on screen.
struct ResolvedTarget {
    std::optional<std::string> skip;   // skipped when resolving, with the reason
    platform::ElementRef element;      // the text box; none for a blind paste
    std::optional<WindowRect> rect;    // the box's rectangle as last measured
    std::optional<std::string> name;   // the box's accessible name when resolved
    Point click;                       // screen pixels
    Point offset;                      // click point from the rectangle's top-left corner
    Point drift;                       // the page's drift recorded after this target was filled
};

// Steady-clock waits of the fill: polls every 50 ms until `ready` or `limit` has passed.
bool poll_until(std::chrono::milliseconds limit, const std::function<bool()>& ready);

// The point to click the box at, or the stop reason. A blind target answers its click point.
std::expected<Point, std::string> probe_text_box(const App& app, std::uint32_t pid, ResolvedTarget& target,
                                                 const WindowRect& window_rect, const std::string& label,
                                                 const std::string& box);

// Whether the found element carries the target's name (see the rules in the source).
bool same_label(const App& app, const platform::ElementRef& found, const ResolvedTarget& target, bool old_gone);

// When the page moved since the target's drift was recorded and its element is gone, its stored
// rectangle follows the move.
void track_moved_box(const App& app, ResolvedTarget& target, Point running_drift, const std::string& label);

// True only when some element has the focus and its rectangle (edges included) lies away
// from the point.
bool focus_elsewhere(const App& app, Point point);

bool rect_contains(const WindowRect& rect, Point point);

}  // namespace tavo
