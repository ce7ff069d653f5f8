/*
 * Pastes a list of texts into boxes of another application's window that were located on a
 * screenshot. A run resolves every target to a screen point and, where one is found, a text box
 * element; then it fills them from the bottom up and reports in plan order. The phases share
 * vectors indexed by a target's place in the plan, so the fill order never changes which result
 * belongs to which target. A stop text, once set, becomes the outcome of all targets still to
 * come.
 */
#include "emr/fill.h"

#include <cmath>

#include <fmt/format.h>

#include "emr/clipboard_paste.h"
#include "emr/fill_probe.h"
#include "emr/fill_text.h"
#include "emr/paste_clock.h"
#include "emr/paste_keys.h"
#include "emr/safe_label.h"
#include "emr/ui_automation.h"
#include "emr/window_info.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

using namespace std::chrono_literals;

constexpr auto front_limit = 3000ms;
constexpr auto focus_limit = 2500ms;
constexpr auto blind_settle = 150ms;
constexpr auto end_settle = 60ms;
constexpr auto paste_settle = 250ms;
constexpr auto retry_pause = 500ms;
// Polls in a row that must miss the box before it counts as re-created; one good poll starts the
// count again.
constexpr int recreated_polls = 3;

const ChordChecks keys_up_first{.keys_up = true, .hotkey_keys = {}};

// How a target's attempts ended.
struct Outcome {
    // Skip gives up this target only; Stop also ends the fill for the targets after it.
    enum class Kind : std::uint8_t { Pasted, Skip, Stop };
    Kind kind = Kind::Pasted;
    std::string reason;
    static Outcome pasted() { return {Kind::Pasted, {}}; }
    static Outcome skip(std::string why) { return {Kind::Skip, std::move(why)}; }
    static Outcome stop(std::string why) { return {Kind::Stop, std::move(why)}; }
};

// An input job's error: keys that stayed held end the fill, any other error skips the target.
Outcome input_failure(const std::string& error) {
    return error == keys_held_text ? Outcome::stop(error) : Outcome::skip(error);
}

// The reason as a log line may show it: the box's name (a field label, or a section key made
// from the note's own heading) only as its safe label.
std::string log_reason(std::string reason, const FillTarget& target) {
    const std::string name = box_name(target);
    // An empty name would match at every position, and the loop below would never end.
    if (name.empty()) return reason;
    const std::string safe = safe_label(name);
    // The search resumes behind the inserted label. If it resumed at the same place, a label that
    // contains the name would be replaced again without end.
    for (std::size_t at = reason.find(name); at != std::string::npos; at = reason.find(name, at + safe.size()))
        reason.replace(at, name.size(), safe);
    return reason;
}

// Removes the closing full stops so that the sentence built around the reason does not end in two.
std::string strip_full_stops(std::string text) {
    while (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// A reason that already says nothing more was pasted, as those of window_stop do, passes
// unchanged. Others are wrapped: "The EMR window did not come to the front, so nothing was
// pasted." becomes "Stopped: The EMR window did not come to the front, so nothing was pasted.
// Nothing more was pasted."
std::string stop_text_of(const std::string& reason) {
    if (reason.find("nothing more was pasted") != std::string::npos) return reason;
    return fmt::format("Stopped: {}. Nothing more was pasted.", strip_full_stops(reason));
}

// Bottom of the screenshot first, then right to left; equal boxes (or a missing number) keep
// plan order. An insertion sort stays stable and well defined with not-a-number edges.
std::vector<std::size_t> fill_order(const std::vector<FillTarget>& targets) {
    // With boxes at (x 50, y 100), (x 10, y 300) and (x 200, y 300) the order is 2, 1, 0: the two
    // lower ones first, and of these the right one.
    auto before = [&](std::size_t a, std::size_t b) {
        const EmrBox& p = targets[a].box;
        const EmrBox& q = targets[b].box;
        if (p.y > q.y) return true;
        if (q.y > p.y) return false;
        return p.x > q.x;
    };
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        std::size_t at = order.size();
        while (at > 0 && before(i, order[at - 1])) --at;
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), i);
    }
    return order;
}

// One object serves one run: resolved_ is only appended to, so a second run would index the
// entries of the first. The app and the targets are held by reference and must outlive it.
class Fill {
public:
    Fill(const App& app, const EmrWindow& window, std::uint32_t shot_width, std::uint32_t shot_height,
         const std::vector<FillTarget>& targets)
        : app_(app), window_(window), width_(shot_width), height_(shot_height), targets_(targets) {}

    std::vector<FillResult> run() {
        bring_to_front_first();
        // Resolved in plan order because resolve(i) compares its box with the entries before i.
        // All of this happens before the first click.
        for (std::size_t i = 0; i < targets_.size(); ++i) resolved_.push_back(resolve(i));
        outcomes_.resize(targets_.size());
        for (std::size_t i : fill_order(targets_)) fill_one(i);
        return results();
    }

private:
    bool in_front() const { return is_foreground_window(app_, window_.hwnd); }

    // Neither the request nor the wait is checked: attempts() asks again before a click, and
    // wait_ready() and caret_in_box() test for the front window themselves.
    void front_and_wait() {
        if (in_front()) return;
        (void)force_foreground(app_, window_.hwnd);
        (void)poll_until(front_limit, [this] { return in_front(); });
    }

    void bring_to_front_first() {
        if (in_front()) return;
        const bool asked = force_foreground(app_, window_.hwnd);
        const bool front = poll_until(front_limit, [this] { return in_front(); });
        diag_log(fmt::format("emr: fill: EMR brought to the front (asked {}, in front {})", asked, front));
    }

    // The result keeps the reason as written, while the log gets it with the box's name replaced.
    ResolvedTarget skipped(std::size_t i, std::string reason) {
        diag_log(fmt::format("emr: [{}] resolve: skipped ({})", log_label(targets_[i]), log_reason(reason, targets_[i])));
        ResolvedTarget r;
        r.skip = std::move(reason);
        return r;
    }

    // Ends in one of three states: skipped with a reason, bound to a text box element, or blind,
    // with a click point and no element. The later steps tell the last two apart by testing
    // r.element.
    ResolvedTarget resolve(std::size_t i) {
        const FillTarget& target = targets_[i];
        const std::string label = log_label(target);
        ResolvedTarget r;
        r.click = screen_point(window_, width_, height_, target.click);
        if (!rect_contains(window_.rect, r.click)) return skipped(i, "Target outside the EMR window");

        // Tested before any search for a text box, so a clickable control under the point ends the
        // target even when a text box lies elsewhere in the located box.
        const ControlKind kind = control_kind_at(app_, r.click.x, r.click.y);
        if (kind.kind == ControlKind::Kind::Clickable)
            return skipped(i, fmt::format("Not a text box ({}); not clicked", kind.type_name));

        r.element = text_box_at(app_, r.click.x, r.click.y, window_.pid);
        if (r.element) {
            diag_log(fmt::format("emr: [{}] resolve: text box at the click point: {}", label,
                                 element_props(app_, r.element)));
        } else if (auto probe = probe_located_box(target)) {
            r.click = probe->first;
            r.element = probe->second;
            diag_log(fmt::format("emr: [{}] resolve: none at the click point ({}); text box inside the located box "
                                 "at {:.0f},{:.0f}: {}",
                                 label, kind_log_text(kind), r.click.x, r.click.y, element_props(app_, r.element)));
        } else {
            diag_log(fmt::format("emr: [{}] resolve: no text box found ({} at the click point); blind paste at "
                                 "{:.0f},{:.0f}",
                                 label, kind_log_text(kind), r.click.x, r.click.y));
            // A blind target leaves without rect, offset or name and is not compared with the
            // other targets, since that test needs an element.
            return r;
        }

        r.rect = element_rect(app_, r.element);
        // Where the click lies relative to the box's corner: a click at 410,320 in a box at
        // 400,300 gives 10,20. It stays meaningful when the box moves.
        if (r.rect) r.offset = {r.click.x - r.rect->x, r.click.y - r.rect->y};
        r.name = element_name(app_, r.element);
        // The first target in the plan that claims a box keeps it and later ones are skipped. A
        // target that was itself skipped claims nothing.
        for (std::size_t j = 0; j < i; ++j) {
            if (!resolved_[j].skip && same_element(app_, resolved_[j].element, r.element))
                return skipped(i, "Two sections point at the same box; not pasted");
        }
        return r;
    }

    // A text box inside the located box, tried at its middle and at a quarter of its width.
    std::optional<std::pair<Point, platform::ElementRef>> probe_located_box(const FillTarget& target) {
        const WindowRect box = screen_box(window_, width_, height_, target.box);
        const Point centre_of_box{box.x + 0.5 * box.width, box.y + 0.5 * box.height};
        // For a located box at x 100, y 50, 200 wide and 40 high, the points tried are 200,70 and
        // then 150,70.
        for (const Point p : {centre_of_box, Point{box.x + 0.25 * box.width, box.y + 0.5 * box.height}}) {
            if (!rect_contains(window_.rect, p)) continue;
            if (control_kind_at(app_, p.x, p.y).kind == ControlKind::Kind::Clickable) continue;
            auto element = text_box_at(app_, p.x, p.y, window_.pid);
            if (!element) continue;
            auto rect = element_rect(app_, element);
            // An element must really cover the probed point; one without a readable rect is passed
            // over.
            if (!rect || !rect_contains(*rect, p)) continue;
            // The element's own middle must lie in the located box. This rejects a large area that
            // merely covers it: one from x 0 to 1000 has its middle at 500, outside a box from 100
            // to 300.
            if (!rect_contains(box, {rect->x + 0.5 * rect->width, rect->y + 0.5 * rect->height})) continue;
            return std::pair{p, element};
        }
        return std::nullopt;
    }

    // Gives the reason to stop, or none after storing the window's present rect in current_rect_.
    // attempts() reads that rect, so this has to run first for each target.
    std::optional<std::string> window_stop() {
        auto attributes = app_.desk().windows().window_attributes(window_.hwnd);
        if (attributes && attributes->minimised) return "The EMR window was minimized, so nothing more was pasted.";
        auto now = visible_window_rect(app_, window_.hwnd);
        if (!now) return "The EMR window closed or was minimized, so nothing more was pasted.";
        // Compared with the rect passed in at the start, because the click points were worked out
        // from that one.
        if (rect_moved(*now, window_.rect)) return "The EMR window moved, so nothing more was pasted.";
        current_rect_ = *now;
        return std::nullopt;
    }

    void fill_one(std::size_t i) {
        const FillTarget& target = targets_[i];
        ResolvedTarget& r = resolved_[i];
        const std::string label = log_label(target);
        // These early returns leave no entry in pasted_, which is why results() asks with
        // contains() first.
        if (!stop_text_.empty()) {
            diag_log(fmt::format("emr: [{}] fill: not tried (stopped earlier)", label));
            outcomes_[i] = stop_text_;
            return;
        }
        if (r.skip) {
            outcomes_[i] = *r.skip;
            return;
        }
        track_moved_box(app_, r, drift_, label);
        const std::string box = box_name(target);

        Outcome outcome;
        if (auto stop = window_stop()) {
            outcome = Outcome::stop(*stop);
        } else {
            const std::optional<WindowRect> rect_before = r.rect;
            front_and_wait();
            outcome = attempts(target, r, label, box);
            // Every box was measured when the targets were resolved, so what this one moved since
            // is the page's whole drift so far; adding it to the drift that earlier boxes saw of
            // the same move would count that move twice.
            if (rect_before && r.rect) {
                const double dx = r.rect->x - rect_before->x;
                const double dy = r.rect->y - rect_before->y;
                if (std::abs(dx) > 3 || std::abs(dy) > 3) drift_ = {dx, dy};
            }
            r.drift = drift_;
        }

        switch (outcome.kind) {
            case Outcome::Kind::Pasted:
                diag_log(fmt::format("emr: [{}] fill: pasted", label));
                // No text in an outcome means pasted.
                outcomes_[i].reset();
                break;
            case Outcome::Kind::Skip:
                diag_log(fmt::format("emr: [{}] fill: skipped ({})", label, log_reason(outcome.reason, target)));
                outcomes_[i] = outcome.reason;
                break;
            case Outcome::Kind::Stop:
                diag_log(fmt::format("emr: [{}] fill: STOP ({})", label, log_reason(outcome.reason, target)));
                outcomes_[i] = outcome.reason;
                // This target keeps its own reason; the stop text is for those that follow.
                stop_text_ = stop_text_of(outcome.reason);
                break;
        }
        pasted_[i] = outcome.kind == Outcome::Kind::Pasted;
    }

    // Whether the caret is in the box now.
    bool caret_in_box(const ResolvedTarget& r, Point clicked) {
        // With a known element the focus must be on exactly that element. A blind target can only
        // be checked the weaker way: the focus must not be found elsewhere.
        if (!in_front()) return false;
        if (r.element) return same_element(app_, focused_element(app_), r.element);
        return !focus_elsewhere(app_, clicked);
    }

    std::string focus_text(const ResolvedTarget& r) {
        auto focused = focused_element(app_);
        if (!focused) return "unknown";
        if (r.element && same_element(app_, focused, r.element)) return "the box";
        return "another element: " + element_props(app_, focused);
    }

    // Waits for the caret after a click. `never_front` is set when a blind target's EMR never
    // came to the front.
    bool wait_ready(const ResolvedTarget& r, Point clicked, const std::string& label, bool& never_front) {
        if (r.element) {
            int unsure = 0;
            bool recreated = false;
            // The poll ends with true both when the caret is in the box and when the box was
            // re-created, so recreated has to be tested before ready is trusted as an answer.
            const bool ready = poll_until(focus_limit, [&] {
                if (in_front() && same_element(app_, focused_element(app_), r.element)) return true;
                auto at_point = text_box_at(app_, clicked.x, clicked.y, window_.pid);
                const bool other = at_point && !same_element(app_, at_point, r.element);
                // The box counts as missed when it has no rect any more or when a different text
                // box lies at the clicked point. Finding no text box there does not count while
                // the old one still has a rect.
                if (!element_rect(app_, r.element) || other) {
                    if (++unsure >= recreated_polls) recreated = true;
                } else {
                    unsure = 0;
                }
                return recreated;
            });
            if (recreated) {
                diag_log(fmt::format("emr: [{}] check: the page re-created the box after the click; clicking the new one",
                                     label));
                // Not ready, so attempts() looks for the point again and clicks once more if it
                // has an attempt left.
                return false;
            }
            return ready;
        }
        if (!poll_until(front_limit, [this] { return in_front(); })) {
            never_front = true;
            return false;
        }
        paste_clock().sleep(blind_settle);
        // Asked again after the pause, since another window may have come forward in the meantime.
        if (!in_front()) {
            never_front = true;
            return false;
        }
        return poll_until(focus_limit, [&] { return !focus_elsewhere(app_, clicked); });
    }

    // Each round allows two clicks, and one further round is granted when the caret leaves a known
    // box before the paste, so a target gets at most four clicks. The paste itself is sent at most
    // once: whether it succeeds or fails, the function returns.
    Outcome attempts(const FillTarget& target, ResolvedTarget& r, const std::string& label, const std::string& box) {
        bool retried = false;
        for (;;) {
            bool never_front = false;
            bool ready = false;
            Point clicked;
            for (int attempt = 1; attempt <= 2 && !ready; ++attempt) {
                if (!in_front()) (void)force_foreground(app_, window_.hwnd);
                // The point is worked out anew for each attempt, as the box may have moved or been
                // replaced since the last click.
                auto point = probe_text_box(app_, window_.pid, r, current_rect_, label, box);
                if (!point) return Outcome::stop(point.error());
                clicked = *point;
                // Fields filled below may have moved a button under a blind point since it was resolved.
                if (!r.element) {
                    const ControlKind kind = control_kind_at(app_, clicked.x, clicked.y);
                    if (kind.kind == ControlKind::Kind::Clickable)
                        return Outcome::skip(fmt::format("Not a text box ({}); not clicked", kind.type_name));
                }
                // The coordinates are captured by value, so the job run on the main thread refers
                // to no local of this loop.
                auto click = run_input_on_main(
                    app_, chord_deadline, "Input timed out",
                    [x = clicked.x, y = clicked.y](platform::Input& input) { return click_worker(input, x, y); },
                    keys_up_first);
                if (!click) return input_failure(click.error());
                // Cleared for each attempt, so the reason given below describes the last click and
                // not an earlier one.
                never_front = false;
                ready = wait_ready(r, clicked, label, never_front);
                diag_log(fmt::format("emr: [{}] attempt {}: clicked {:.0f},{:.0f}; EMR in front {}; focus {}; ready {}",
                                     label, attempt, clicked.x, clicked.y, in_front(), focus_text(r), ready));
            }
            // A known box that does not take the caret ends the whole fill, and so does a window
            // that never came forward. A blind target whose focus stayed elsewhere costs only
            // itself.
            if (!ready) {
                if (r.element)
                    return Outcome::stop(
                        fmt::format("The cursor did not go into the {} box, so nothing was pasted there.", box));
                if (never_front) return Outcome::stop("The EMR window did not come to the front, so nothing was pasted.");
                return Outcome::skip(fmt::format(
                    "The cursor stayed in another box, not the {} box, so nothing was pasted there.", box));
            }

            // Ctrl+End puts the caret behind existing text in an ordinary text box, so the paste
            // adds to it. The keys go to whatever has the focus, hence the second caret check
            // after them.
            auto end = run_input_on_main(app_, chord_deadline, "Input timed out", ctrl_end_worker, keys_up_first);
            if (!end) return input_failure(end.error());
            paste_clock().sleep(end_settle);
            if (!caret_in_box(r, clicked)) {
                // Only a known element gets the second round, and only once; without the flag a
                // page that keeps taking the focus away would loop forever.
                if (r.element && !retried) {
                    diag_log(fmt::format("emr: [{}] check: the cursor left the box before the paste; clicking it again",
                                         label));
                    paste_clock().sleep(retry_pause);
                    retried = true;
                    continue;
                }
                return Outcome::stop(
                    fmt::format("The cursor left the {} box before pasting, so nothing was pasted there.", box));
            }

            // Only the number of characters is logged, not the box's content.
            auto length_text = [this](const ResolvedTarget& t) {
                if (!t.element) return std::string("unreadable");
                auto value = element_value_text(app_, t.element);
                return value ? std::to_string(char_count(*value)) : std::string("unreadable");
            };
            const std::string before = length_text(r);
            auto pasted = paste_for_fill(app_, target.text);
            // A failed clipboard write arrives here too, not just a failed key chord.
            if (!pasted) return input_failure(pasted.error());
            paste_clock().sleep(paste_settle);
            diag_log(fmt::format("emr: [{}] paste: clipboard + {} ({} chars); box chars before {}, after {}", label,
                                 "Ctrl+V", char_count(target.text), before, length_text(r)));
            // Pasted means that Ctrl+V was sent. The counts before and after are logged but decide
            // nothing; the element handed out by results() allows the text to be read back.
            return Outcome::pasted();
        }
    }

    std::vector<FillResult> results() {
        std::vector<FillResult> out;
        for (std::size_t i = 0; i < targets_.size(); ++i) {
            ResolvedTarget& r = resolved_[i];
            FillResult result{targets_[i].keys, outcomes_[i], nullptr};
            // Only a pasted target with a known box gets an element; blind, skipped and stopped
            // ones keep the null reference.
            if (!result.outcome && pasted_.contains(i) && pasted_[i] && r.element) {
                // Whatever it finds, a replacement box is the one to read back.
                const std::string label = log_label(targets_[i]) + " read-back";
                track_moved_box(app_, r, drift_, label);
                // Falls back to the starting rect when the window has no visible one now.
                const WindowRect rect = visible_window_rect(app_, window_.hwnd).value_or(window_.rect);
                (void)probe_text_box(app_, window_.pid, r, rect, label, box_name(targets_[i]));
                result.element = r.element;
            }
            out.push_back(std::move(result));
        }
        return out;
    }

    const App& app_;
    EmrWindow window_;
    std::uint32_t width_;
    std::uint32_t height_;
    const std::vector<FillTarget>& targets_;
    std::vector<ResolvedTarget> resolved_;
    // Sized before the first fill and written through the plan index.
    std::vector<std::optional<std::string>> outcomes_;
    std::map<std::size_t, bool> pasted_;
    Point drift_;
    // Empty while the fill may go on. It is set at most once, as fill_one() returns early from
    // then on.
    std::string stop_text_;
    WindowRect current_rect_;
};

}  // namespace

std::vector<FillResult> fill_targets(const App& app, const EmrWindow& window, std::uint32_t shot_width,
                                     std::uint32_t shot_height, const std::vector<FillTarget>& targets) {
    // The object lives only for this call, so its references to the app and the targets stay valid
    // throughout.
    return Fill(app, window, shot_width, shot_height, targets).run();
}

}  // namespace tavo
