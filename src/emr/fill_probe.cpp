/*
 * Works out where a box can be clicked right now, although the page may have moved, redrawn or
 * covered it since it was resolved. The probe measures the box, tries up to three points down its
 * height and accepts one only if the text box found there is the stored element or a replacement
 * with matching rectangle and label. Success writes the rectangle, and a replacement element, back
 * into the target, so later checks start from them. Shifting a stored rectangle along with the
 * page has to happen before the probe, which falls back on that rectangle once the element stops
 * answering.
 */
#include "emr/fill_probe.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "emr/paste_clock.h"
#include "emr/ui_automation.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

using namespace std::chrono_literals;

constexpr auto poll_interval = 50ms;
constexpr auto stable_rect_limit = 1000ms;

// Two failed reads count as equal, so an element that is gone settles after two reads instead of
// using up the full second.
bool same_rect(const std::optional<WindowRect>& a, const std::optional<WindowRect>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

bool within(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

// Each of the four values may differ by up to 3 pixels: x 100 matches 103 but not 104.
bool rect_matches(const WindowRect& a, const WindowRect& b) {
    return within(a.x, b.x, 3) && within(a.y, b.y, 3) && within(a.width, b.width, 3) && within(a.height, b.height, 3);
}

// Reads the rectangle until two reads in a row agree or a second has passed.
std::optional<WindowRect> stable_rect(const App& app, const platform::ElementRef& element) {
    auto& clock = paste_clock();
    const auto deadline = clock.now() + stable_rect_limit;
    std::optional<WindowRect> last = element_rect(app, element);
    // At the deadline the latest read is returned even if the box is still moving.
    while (clock.now() < deadline) {
        clock.sleep(poll_interval);
        auto next = element_rect(app, element);
        const bool settled = same_rect(last, next);
        last = next;
        if (settled) break;
    }
    return last;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    // The unsigned char parameter is needed: std::tolower is undefined for negative values, which
    // non-ASCII bytes can be as plain char.
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trim_ascii(std::string_view text) {
    const auto start = text.find_first_not_of(" \t\r\n\f\v");
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(" \t\r\n\f\v") - start + 1);
}

}  // namespace

bool rect_contains(const WindowRect& rect, Point point) {
    return point.x >= rect.x && point.x <= rect.x + rect.width && point.y >= rect.y && point.y <= rect.y + rect.height;
}

bool poll_until(std::chrono::milliseconds limit, const std::function<bool()>& ready) {
    auto& clock = paste_clock();
    const auto deadline = clock.now() + limit;
    // The condition is tested before the deadline, so it runs at least once, even with a zero
    // limit, and once more after the last sleep.
    for (;;) {
        if (ready()) return true;
        if (clock.now() >= deadline) return false;
        clock.sleep(poll_interval);
    }
}

// A target resolved without a name matches only an unnamed box, and only while the old element
// still answers; with the element gone, nothing would tie the new box to the target. Names compare
// without letter case and outer white space, so " Plan " equals "plan".
bool same_label(const App& app, const platform::ElementRef& found, const ResolvedTarget& target, bool old_gone) {
    const auto found_name = found ? element_name(app, found) : std::nullopt;
    if (!target.name) return !found_name && !old_gone;
    if (!found_name) return false;
    return ascii_lower(trim_ascii(*found_name)) == ascii_lower(trim_ascii(*target.name));
}

void track_moved_box(const App& app, ResolvedTarget& target, Point running_drift, const std::string& label) {
    // Only the movement since this target's drift was recorded counts: a running drift of 0,-120
    // against a recorded 0,-40 moves the rectangle by 0,-80. The recorded drift is not updated
    // here, so a repeated call with the same numbers would move the rectangle again.
    const Point d{running_drift.x - target.drift.x, running_drift.y - target.drift.y};
    if (!(std::abs(d.x) > 3 || std::abs(d.y) > 3)) return;
    // An element that still answers is measured afresh by the probe, so its stored rectangle needs
    // no shift.
    if (!target.element || !target.rect || element_rect(app, target.element)) return;
    target.rect->x += d.x;
    target.rect->y += d.y;
    diag_log(fmt::format("emr: [{}] check: the box was re-created and the page moved {:.0f},{:.0f} since; looking there",
                         label, d.x, d.y));
}

// An unknown focus or an unreadable rectangle answers false: only a measured box away from the
// point counts as elsewhere.
bool focus_elsewhere(const App& app, Point point) {
    auto focused = focused_element(app);
    if (!focused) return false;
    auto rect = element_rect(app, focused);
    if (!rect) return false;
    return !rect_contains(*rect, point);
}

std::expected<Point, std::string> probe_text_box(const App& app, std::uint32_t pid, ResolvedTarget& target,
                                                 const WindowRect& window_rect, const std::string& label,
                                                 const std::string& box) {
    if (!target.element) return target.click;

    const std::optional<WindowRect> measured = stable_rect(app, target.element);
    const bool old_answers = measured.has_value();
    // The live measurement wins; the stored rectangle serves only when the element no longer
    // answers.
    const std::optional<WindowRect> used = measured ? measured : target.rect;
    if (!used) {
        diag_log(fmt::format("emr: [{}] check: the box is gone and was never measured", label));
        return std::unexpected(fmt::format("The {} box is no longer there", box));
    }
    const WindowRect& r = *used;

    // The point keeps 2 pixels away from the edges. The inner max holds the upper bound at or
    // above the lower one, as std::clamp requires: for a width of 3 both bounds become r.x + 2.
    const double x = std::clamp(r.x + target.offset.x, r.x + 2, r.x + std::max(r.width - 2, 2.0));
    const double first_y = std::clamp(r.y + target.offset.y, r.y + 2, r.y + std::max(r.height - 2, 2.0));
    std::vector<Point> candidates{{x, first_y}};
    // The middle and the lower end are fallbacks for a covered upper part, kept only when more
    // than 4 pixels below the first point and apart from each other. A box at y 100, height 80,
    // offset 10 gives 110, 140 and 174; with height 20 only 110 remains.
    for (double y : {r.y + 0.5 * r.height, r.y + std::max(r.height - 6, 2.0)}) {
        if (!(y > first_y + 4)) continue;
        const bool apart = std::ranges::all_of(candidates, [y](const Point& p) { return std::abs(p.y - y) > 4; });
        if (apart) candidates.push_back({x, y});
    }

    // The probe stops here only if all candidates lie outside the window; otherwise the outside
    // ones are skipped below.
    auto first_inside = std::ranges::find_if(candidates, [&](const Point& p) { return rect_contains(window_rect, p); });
    if (first_inside == candidates.end()) {
        diag_log(fmt::format("emr: [{}] check: point {:.0f},{:.0f} outside the window; box at {}", label,
                             candidates.front().x, candidates.front().y, rect_text(r)));
        return std::unexpected(fmt::format("The {} box moved out of view", box));
    }

    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Point p = candidates[i];
        if (!rect_contains(window_rect, p)) continue;
        auto found = text_box_at(app, p.x, p.y, pid);
        if (!found) continue;
        if (same_element(app, found, target.element)) {
            if (i > 0)
                diag_log(fmt::format("emr: [{}] check: nothing of the box at {:.0f},{:.0f}; its lower part is at "
                                     "{:.0f},{:.0f}: clicking there",
                                     label, candidates.front().x, candidates.front().y, p.x, p.y));
            target.rect = r;
            return p;
        }
        auto found_rect = element_rect(app, found);
        // A different element is accepted as the re-created box only when both place and label
        // agree, since a neighbouring or overlaid box could match on one of them.
        if (found_rect && rect_matches(*found_rect, r) && same_label(app, found, target, !old_answers)) {
            const std::string lower = i > 0 ? fmt::format(" (at {:.0f},{:.0f}, lower in the box)", p.x, p.y) : "";
            diag_log(fmt::format("emr: [{}] check: the page replaced the box (old element {}); same place {}: using "
                                 "the new one: {}{}",
                                 label, old_answers ? "still answers" : "gone", rect_text(r), element_props(app, found),
                                 lower));
            target.element = found;
            target.rect = found_rect;
            return p;
        }
    }

    // This second look feeds the log line only; the reason returned depends on whether the old
    // element still answered.
    const Point p = *first_inside;
    auto found = text_box_at(app, p.x, p.y, pid);
    diag_log(fmt::format("emr: [{}] check: covered or moved at {:.0f},{:.0f}: expected box {} (old element {}); found "
                         "{} ({}); same label {}",
                         label, p.x, p.y, rect_text(r), old_answers ? "still answers" : "gone",
                         found ? element_props(app, found) : std::string("no text box of the EMR"),
                         kind_log_text(control_kind_at(app, p.x, p.y)), same_label(app, found, target, !old_answers)));
    if (old_answers) return std::unexpected(fmt::format("The {} box is covered or moved", box));
    return std::unexpected(fmt::format("The {} box is no longer there", box));
}

}  // namespace tavo
