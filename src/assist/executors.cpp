/*
 * Carries out one action of a pass on the EMR window. perform_action waits for the EMR, then takes
 * the click, type, select, key or scroll path. Clicks go through click_control, which judges name,
 * place and process before click_at presses the button; typing goes to the focused control, so the
 * focus is checked first. Refused reports a rule that was not met, Missing a drop-down that was
 * not found, and Fatal a failed input or a stop. Steps that succeed are appended to the session's
 * recorded list in the order they were done, those on a control with its anchor.
 */
#include "assist/executors.h"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "assist/placeholder.h"
#include "emr/fill_text.h"
#include "emr/window_info.h"
#include "platform/pixel_rounding.h"

namespace tavo::assist {
namespace {

using namespace std::chrono_literals;
using outcome::Done;
using outcome::Fatal;
using outcome::Missing;
using outcome::Refused;

constexpr double edge_margin = 4;
// The pointer's position is compared with the unrounded target, so this has to cover the fraction
// lost in to_int32.
constexpr double pointer_tolerance = 1.5;
constexpr int focus_looks = 16;
constexpr auto between_looks = 100ms;
constexpr auto after_button = 250ms;
constexpr auto around_dropdown_escape = 150ms;
constexpr auto after_typing = 120ms;
constexpr auto after_choosing = 150ms;
constexpr auto button_held = 30ms;
constexpr auto after_move = 40ms;
constexpr auto after_scroll = 300ms;
constexpr int max_notches = 10;

std::u32string_view trimmed32(const std::u32string& text) { return trim_white_space(std::u32string_view(text)); }

bool same_trimmed(const std::string& a, const std::string& b) {
    return trimmed32(to_code_points(a)) == trimmed32(to_code_points(b));
}

// Looks right away and then every 100 ms, 16 looks in all, until `wanted` holds.
template <class Wanted>
std::optional<ElementInfo> poll_focus(AssistSession& session, Wanted wanted) {
    std::optional<ElementInfo> focused;
    for (int look = 0; look < focus_looks; ++look) {
        // No pause before the first look makes fifteen pauses, so a focus that never arrives costs
        // about 1.5 seconds plus the tree's own time.
        if (look > 0) session.sleep(between_looks);
        focused = focused_element_info(session.app);
        if (focused && wanted(*focused)) return focused;
    }
    return std::nullopt;
}

// Call only with a failed result. A stop during typing becomes the same Fatal with Stopped that
// perform_action returns when it is stopped while waiting.
ActionResult fatal(const platform::TypingResult& typed) {
    if (std::holds_alternative<platform::TypingStopped>(typed.error())) return Fatal{readiness::Stopped{}};
    return Fatal{std::get<std::string>(typed.error())};
}

platform::PassKey pass_key(KeyName key) {
    switch (key) {
        case KeyName::Enter: return platform::PassKey::Enter;
        case KeyName::Tab: return platform::PassKey::Tab;
        case KeyName::Escape: return platform::PassKey::Escape;
        case KeyName::Backspace: return platform::PassKey::Backspace;
    }
    return platform::PassKey::Escape;
}

bool is_line_break(char32_t c) { return c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029; }
// C0, DEL and C1: a tab would move the focus, a backspace or escape would act as its key.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

ActionResult refuse_forbidden(AssistSession& session, const std::string& name) {
    ++session.refusal_count;
    session.log(fmt::format("assist: refused a click on a forbidden control ({})", name));
    return Refused{fmt::format("'{}' is never clicked", name)};
}

}  // namespace

// Entries must be single words in plain lower-case ASCII: has_forbidden_word lowers A to Z and
// compares whole words, so an entry with a space or a capital would never match.
const std::vector<std::string_view> forbidden_words{"save",   "send",    "sign",     "submit",   "print",   "preview",
                                                    "delete", "discard", "fax",      "finalize", "finalise", "transmit"};

// Letters and digits build up a word and anything else ends it. "Save & Close" yields "save" and
// matches, while "Design" is one word and does not match "sign".
bool has_forbidden_word(std::string_view name) {
    auto forbidden = [](const std::u32string& word) {
        if (word.empty()) return false;
        for (std::string_view listed : forbidden_words)
            if (word.size() == listed.size() && std::equal(word.begin(), word.end(), listed.begin())) return true;
        return false;
    };
    std::u32string word;
    for (char32_t c : to_code_points(name)) {
        if (u_isalpha(static_cast<UChar32>(c)) || u_isdigit(static_cast<UChar32>(c))) {
            word.push_back(c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c);
            continue;
        }
        if (forbidden(word)) return true;
        word.clear();
    }
    // A name that ends in a word has no separator after it, so its last word is tested here.
    return forbidden(word);
}

// Scales screenshot pixels to the window on screen: with a screenshot 1000 wide and a window 1500
// wide at x = 200, x = 400 becomes 200 + 400 * 1500 / 1000 = 800. A screenshot size of 0 counts as
// 1 to avoid dividing by zero.
std::pair<double, double> screen_point(const AssistSession& session, std::int64_t x, std::int64_t y) {
    const WindowRect& r = session.window_rect;
    const double w = session.screenshot_width == 0 ? 1.0 : session.screenshot_width;
    const double h = session.screenshot_height == 0 ? 1.0 : session.screenshot_height;
    return {r.x + static_cast<double>(x) * r.width / w, r.y + static_cast<double>(y) * r.height / h};
}

bool inside_window(const AssistSession& session, double x, double y) {
    const WindowRect& r = session.window_rect;
    return r.x + edge_margin < x && x < r.x + r.width - edge_margin && r.y + edge_margin < y &&
           y < r.y + r.height - edge_margin;
}

// One notch per 100 units, with halves rounded away from zero: 40 gives 0, 150 gives 2 and -2500
// gives -10. The clamp comes before the cast because a double outside the range of int cannot be
// converted.
int scroll_notches(std::int64_t dy) {
    const double notches = std::round(static_cast<double>(dy) / 100.0);
    return static_cast<int>(std::clamp(notches, -static_cast<double>(max_notches), static_cast<double>(max_notches)));
}

// The reference is normalized first and must then be known to the flow, as a text placeholder or
// as a drop-down's. The value is returned untrimmed, and the error texts carry the placeholder's
// name but not its value.
std::expected<std::pair<std::string, std::string>, std::string> resolve_placeholder(const Flow& flow,
                                                                                    const FlowValues& values,
                                                                                    std::string_view reference) {
    std::string name = normalize_placeholder(reference);
    const bool known = std::ranges::find(flow.placeholders, name) != flow.placeholders.end() ||
                       std::ranges::any_of(flow.selects, [&](const SelectField& s) { return s.placeholder == name; });
    if (!known) return std::unexpected(fmt::format("unknown placeholder {{{}}}", name));
    auto value = values.find(name);
    if (value == values.end() || is_blank(value->second)) return std::unexpected(fmt::format("no value for {{{}}}", name));
    const std::u32string points = to_code_points(value->second);
    // A line break could act as Enter in the form, so the whole value is refused before any of it
    // is typed.
    if (std::ranges::any_of(points, is_line_break)) return std::unexpected(std::string("a value with a line break is not typed"));
    if (std::ranges::any_of(points, is_control))
        return std::unexpected(std::string("a value with a control character is not typed"));
    return std::pair{std::move(name), value->second};
}

std::optional<std::string> select_label(const std::vector<SelectField>& selects, std::string_view name) {
    for (const SelectField& select : selects)
        if (select.placeholder == name) return select.label;
    return std::nullopt;
}

platform::TypingResult type_text_checked(AssistSession& session, std::string_view text) {
    if (!session.input) return std::unexpected(std::string(platform::input_refused_text));
    // A session without a stop flag types against this one, which stays false.
    static const std::atomic<bool> never{false};
    return session.input->type_text(session.stop_flag ? *session.stop_flag : never, to_code_points(text));
}

std::expected<void, std::string> move_pointer(AssistSession& session, double x, double y) {
    if (!session.input) return std::unexpected(std::string(platform::input_refused_text));
    if (auto moved = session.input->move_pointer(platform::to_int32(x), platform::to_int32(y)); !moved) return moved;
    session.sleep(after_move);
    // Read back after the pause, which gives the move time to take effect. An unreadable position
    // fails like a wrong one, so click_at does not press on an unconfirmed move.
    auto at = session.input->pointer_position();
    if (!at || std::abs(at->x - x) > pointer_tolerance || std::abs(at->y - y) > pointer_tolerance)
        return std::unexpected(std::string("The pointer did not reach the target"));
    return {};
}

// The owner of the point is read before the move and again after it, and must also be the
// foreground process; a window that pops up in between would otherwise take the click. The release
// is sent only after a press that succeeded.
std::expected<void, std::string> click_at(AssistSession& session, double x, double y) {
    if (!session.input) return std::unexpected(std::string(platform::input_refused_text));
    auto owner = session.input->process_at_point(platform::to_int32(x), platform::to_int32(y));
    if (!owner) return std::unexpected(std::string("no window under the point"));
    if (auto moved = move_pointer(session, x, y); !moved) return moved;
    if (session.input->process_at_point(platform::to_int32(x), platform::to_int32(y)) != owner ||
        foreground_process_id(session.app) != owner)
        return std::unexpected(std::string("The window under the pointer changed; not clicked"));
    if (auto down = session.input->left_button(true); !down) return down;
    session.sleep(button_held);
    return session.input->left_button(false);
}

std::expected<void, std::string> press_key(AssistSession& session, KeyName key) {
    if (!session.input) return std::unexpected(std::string(platform::input_refused_text));
    return session.input->press_key(pass_key(key));
}

// Takes screen coordinates. Nothing is pressed until the checks on name, kind, window edge and
// owning process have passed. The click is counted as soon as it succeeds, so a later refusal
// about the focus does not mean that no click took place.
ActionResult click_control(AssistSession& session, const ElementInfo& element, double x, double y) {
    if (has_forbidden_word(element.name)) return refuse_forbidden(session, element.name);
    if (element.kind == ControlKind::Other) return Refused{"not a text box, dropdown or button"};
    if (is_blank(element.name)) return Refused{"that control has no name"};
    if (!inside_window(session, x, y)) return Refused{"outside the EMR window"};
    if (!session.input || session.input->process_at_point(platform::to_int32(x), platform::to_int32(y)) != session.pid)
        return Refused{"another window covers that point"};
    // What is judged is the control under the point now, not the name the caller found earlier.
    auto there = element_at_point(session.app, x, y, session.pid);
    if (!there) return Refused{"nothing there"};
    if (has_forbidden_word(there->name)) return refuse_forbidden(session, there->name);
    if (auto clicked = click_at(session, x, y); !clicked) return Fatal{clicked.error()};
    ++session.action_count;
    session.clicked.push_back(element.name);
    switch (element.kind) {
        case ControlKind::Button: session.sleep(after_button); return Done{};
        case ControlKind::Select:
            // Escape closes a list that the click opened, so that select_in_dropdown can then type
            // into the closed control. The pauses give the list time to open and to close.
            session.sleep(around_dropdown_escape);
            if (auto escaped = press_key(session, KeyName::Escape); !escaped) return Fatal{escaped.error()};
            session.sleep(around_dropdown_escape);
            return Done{};
        case ControlKind::Text:
            // A click alone does not prove that typing would land here, so a text box of the same
            // name must take the focus before the result is Done.
            if (poll_focus(session, [&](const ElementInfo& focused) {
                    return focused.kind == ControlKind::Text && focused.name == element.name;
                }))
                return Done{};
            return Refused{fmt::format("the focus did not land in '{}'", element.name)};
        case ControlKind::Other: break;
    }
    return Refused{"not a text box, dropdown or button"};
}

// Types into whichever text box has the focus, so a click must have put it there. A box with
// readable text in it is refused, never overwritten or added to. The landing check afterwards
// ignores outer white space and refuses only when the box can be read and differs.
ActionResult type_into_box(AssistSession& session, std::string_view placeholder) {
    auto resolved = resolve_placeholder(session.flow, session.values, placeholder);
    if (!resolved) return Refused{resolved.error()};
    const auto& [name, value] = *resolved;
    if (select_label(session.flow.selects, name)) return Refused{fmt::format("{{{}}} is a dropdown: use select", name)};
    auto focused = focused_element_info(session.app);
    if (!focused || focused->kind != ControlKind::Text) return Refused{"no text box has the focus"};
    if (auto current = focused_value_text(session.app); current && !is_blank(*current))
        return Refused{fmt::format("'{}' already has text", focused->name)};
    if (auto typed = type_text_checked(session, value); !typed) return fatal(typed);
    // Counted once the text is sent, even if the check below refuses; recording waits for that
    // check.
    ++session.action_count;
    session.sleep(after_typing);
    if (auto landed = focused_value_text(session.app); landed && !same_trimmed(*landed, value))
        return Refused{fmt::format("the text did not land in '{}'", focused->name)};
    step::Type recorded;
    recorded.label = focused->name;
    recorded.kind = ControlKind::Text;
    recorded.container = focused->container;
    recorded.index = anchor_index(session, *focused);
    recorded.placeholder = name;
    session.recorded.emplace_back(std::move(recorded));
    return Done{};
}

ActionResult select_in_dropdown(AssistSession& session, std::string_view placeholder,
                                const std::optional<Anchor>& anchor) {
    auto resolved = resolve_placeholder(session.flow, session.values, placeholder);
    if (!resolved) return Refused{resolved.error()};
    const auto& [name, value] = *resolved;
    std::optional<std::string> label = select_label(session.flow.selects, name);
    // The flow's own label comes first; the anchor's serves a placeholder that is not listed among
    // the flow's drop-downs.
    if (!label && anchor) label = anchor->label;
    if (!label) return Refused{fmt::format("{{{}}} is not a dropdown", name)};
    auto carries_label = [&](const ElementInfo& focused) {
        // Any kind but a text box will do, since a focused drop-down may be reported under another
        // role, such as a button.
        return focused.name == *label && focused.kind != ControlKind::Text;
    };
    // An anchor for a different label says nothing about this control, so only the label is kept
    // then. match_anchor in that case needs exactly one element of that name.
    const Anchor looked_for = anchor && anchor->label == *label ? *anchor : Anchor{*label, {}, {}, {}};
    auto focused = focused_element_info(session.app);
    // A drop-down that already has the focus is typed into directly, without another click.
    if (!focused || !carries_label(*focused)) {
        auto found = find_elements_by_name(session.app, session.window_rect, session.window, *label)
                         .value_or(std::vector<ElementInfo>{});
        auto target = match_anchor(found, looked_for);
        if (!target) return Missing{*label};
        const auto [x, y] = point_in_element(target->rect, 0.5, 0.5);
        if (auto clicked = click_control(session, *target, x, y); !std::holds_alternative<Done>(clicked)) return clicked;
        if (!poll_focus(session, carries_label)) {
            auto now = focused_element_info(session.app);
            session.log(fmt::format("assist: dropdown '{}' did not take the focus; focused now: {}", *label,
                                    now ? fmt::format("{} ({})", now->name, control_kind_text(now->kind))
                                        : std::string("nothing")));
            return Refused{fmt::format("'{}' did not take the focus", *label)};
        }
    }
    if (auto typed = type_text_checked(session, value); !typed) return fatal(typed);
    ++session.action_count;
    session.sleep(after_choosing);
    step::Select recorded;
    recorded.label = *label;
    recorded.kind = ControlKind::Select;
    recorded.placeholder = name;
    // The focus is read again because the choice may have changed the form. If it has moved
    // elsewhere, there is no rectangle to compare, so the index is in practice known only when
    // fewer than two controls are alike; the container then comes from the anchor.
    if (auto now = focused_element_info(session.app); now && now->name == *label) {
        recorded.container = now->container;
        recorded.index = anchor_index(session, ElementInfo{*label, now->container, now->rect, ControlKind::Select});
    } else {
        recorded.container = looked_for.container;
        recorded.index = anchor_index(session, ElementInfo{*label, looked_for.container, {}, ControlKind::Select});
    }
    session.recorded.emplace_back(std::move(recorded));
    return Done{};
}

ActionResult perform_action(AssistSession& session, const Action& action) {
    // No action is tried before the wait ends in readiness; Stopped and Lost both end here as
    // Fatal, with nothing counted or recorded.
    Readiness ready = wait_emr_ready(session);
    if (std::holds_alternative<readiness::Stopped>(ready)) return Fatal{readiness::Stopped{}};
    if (auto* lost = std::get_if<readiness::Lost>(&ready)) return Fatal{lost->text};

    if (auto* click = std::get_if<action::Click>(&action)) {
        const auto [x, y] = screen_point(session, click->x, click->y);
        if (!inside_window(session, x, y)) return Refused{"outside the EMR window"};
        auto element = element_at_point(session.app, x, y, session.pid);
        if (!element) return Refused{"nothing there"};
        ActionResult result = click_control(session, *element, x, y);
        // Only a click that ended in Done is recorded, so a replay does not repeat a refused one.
        // The relative point can be turned back into a screen position by point_in_element.
        if (std::holds_alternative<Done>(result)) {
            step::Click recorded;
            recorded.label = element->name;
            recorded.kind = element->kind;
            recorded.container = element->container;
            recorded.index = anchor_index(session, *element);
            recorded.rel = relative_point(element->rect, x, y);
            session.recorded.emplace_back(std::move(recorded));
        }
        return result;
    }
    if (auto* type = std::get_if<action::Type>(&action)) return type_into_box(session, type->placeholder);
    if (auto* select = std::get_if<action::Select>(&action))
        return select_in_dropdown(session, select->placeholder, std::nullopt);
    if (auto* key = std::get_if<action::Key>(&action)) {
        // Outside a list, Enter could set off a form's default button, which the name checks in
        // click_control would not see.
        if (key->name == KeyName::Enter && !is_list_open(session.app)) {
            session.log("assist: refused Enter outside an open list");
            return Refused{"Enter is only for picking from an open list"};
        }
        if (auto pressed = press_key(session, key->name); !pressed) return Fatal{pressed.error()};
        ++session.action_count;
        session.recorded.emplace_back(step::Key{key->name});
        return Done{};
    }
    if (auto* scroll = std::get_if<action::Scroll>(&action)) {
        const WindowRect& r = session.window_rect;
        // The wheel acts where the pointer is, so the pointer goes to the window's centre first.
        // move_pointer also fails when there is no input, which is why session.input is used below
        // without a test.
        if (auto moved = move_pointer(session, r.x + r.width / 2, r.y + r.height / 2); !moved)
            return Fatal{moved.error()};
        // A dy that rounds to 0 notches, such as 40, turns no wheel but is still counted and
        // recorded, with its unrounded value.
        if (const int notches = scroll_notches(scroll->dy); notches != 0) {
            if (auto wheeled = session.input->wheel(notches); !wheeled) return Fatal{wheeled.error()};
        }
        ++session.action_count;
        session.sleep(after_scroll);
        session.recorded.emplace_back(step::Scroll{scroll->dy});
        return Done{};
    }
    return Done{};  // done and fail do nothing here
}

}  // namespace tavo::assist
