#pragma once
// The executors of EMR Assist's actions: each refuses anything unsafe or ambiguous, performs
// its input from the pass's thread, checks the effect, records the step and counts it. A
// refusal is no error of the pass; a fatal end is.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assist/assist_session.h"
#include "assist/controls.h"
#include "assist/guard.h"

namespace tavo::assist {

namespace outcome {
struct Done {
    bool operator==(const Done&) const = default;
};
struct Refused {
    std::string text;
    bool operator==(const Refused&) const = default;
};
struct Missing {
    std::string label;  // of the drop-down that was not found
    bool operator==(const Missing&) const = default;
};
// The pass ends: stopped, or the text says why.
struct Fatal {
    std::variant<readiness::Stopped, std::string> why;
    bool operator==(const Fatal&) const = default;
};
}  // namespace outcome

using ActionResult = std::variant<outcome::Done, outcome::Refused, outcome::Missing, outcome::Fatal>;

// Compared with whole words of a name whose ASCII letters are lower-cased.
extern const std::vector<std::string_view> forbidden_words;

bool has_forbidden_word(std::string_view name);

// The screen point of a model's screenshot point, through the session's window rectangle.
std::pair<double, double> screen_point(const AssistSession& session, std::int64_t x, std::int64_t y);
// More than 4 px inside each edge of the session's window.
bool inside_window(const AssistSession& session, double x, double y);
// Wheel notches for a scroll of dy: one per 100, rounded, at most 10 either way.
int scroll_notches(std::int64_t dy);

ActionResult perform_action(AssistSession& session, const Action& action);
ActionResult click_control(AssistSession& session, const ElementInfo& element, double x, double y);
ActionResult type_into_box(AssistSession& session, std::string_view placeholder);
ActionResult select_in_dropdown(AssistSession& session, std::string_view placeholder,
                                const std::optional<Anchor>& anchor);

// The normalised name and the untrimmed value, or the refusal's text.
std::expected<std::pair<std::string, std::string>, std::string> resolve_placeholder(const Flow& flow,
                                                                                    const FlowValues& values,
                                                                                    std::string_view reference);
std::optional<std::string> select_label(const std::vector<SelectField>& selects, std::string_view name);

platform::TypingResult type_text_checked(AssistSession& session, std::string_view text);
std::expected<void, std::string> click_at(AssistSession& session, double x, double y);
std::expected<void, std::string> press_key(AssistSession& session, KeyName key);
std::expected<void, std::string> move_pointer(AssistSession& session, double x, double y);

}  // namespace tavo::assist
