/*
 * Replays a recipe on the EMR window one step at a time. For each step the loop publishes a
 * status, waits until the EMR is ready, runs the step and sorts its result: done goes on, a fatal
 * one ends the pass, and a missing control or a refusal goes to `step_failure`. There the step
 * model, if the session has one, takes over for the rest of the pass. The session carries the
 * recorded steps, the history and the counts between these parts.
 */
#include "assist/replay.h"

#include <fmt/format.h>

#include <type_traits>

#include "assist/assist_actions.h"
#include "assist/controls.h"
#include "assist/executors.h"
#include "assist/guard.h"

namespace tavo::assist {
namespace {

using learn_result::Done;
using learn_result::Failed;
using learn_result::Stopped;

std::string step_detail(const RecipeStep& step) {
    return std::visit(
        [](const auto& s) -> std::string {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, step::Click>) return fmt::format("Clicking {}", s.label);
            if constexpr (std::is_same_v<S, step::Type>) return fmt::format("Typing into {}", s.label);
            if constexpr (std::is_same_v<S, step::Select>) return fmt::format("Choosing {}", s.label);
            if constexpr (std::is_same_v<S, step::Key>) return fmt::format("Pressing {}", key_name_text(s.name));
            if constexpr (std::is_same_v<S, step::Scroll>) return "Scrolling";
        },
        step);
}

// The replayed step's own end of the pass, when it has one besides its action's result.
struct StepEnd {
    LearnResult end;
};
using StepOutcome = std::variant<ActionResult, StepEnd>;

ActionResult replay_click(AssistSession& session, const step::Click& click) {
    const Anchor anchor = *step_anchor(click);
    // A failed search becomes an empty list, so it is handled like a window in which the control
    // was not found.
    auto found = find_elements_by_name(session.app, session.window_rect, session.window, click.label)
                     .value_or(std::vector<ElementInfo>{});
    auto target = match_anchor(found, anchor);
    if (!target) return outcome::Missing{click.label};
    // The point is worked out from the box found now, not from a stored position, so the click
    // follows a control that has moved; `rel` 0.5, 0.5 is the middle of the box.
    const auto [x, y] = point_in_element(target->rect, click.rel.first, click.rel.second);
    ActionResult result = click_control(session, *target, x, y);
    // Only a click that went through is recorded here, and as the recipe's own step, with its
    // anchor and point unchanged.
    if (std::holds_alternative<outcome::Done>(result)) session.recorded.emplace_back(click);
    return result;
}

ActionResult replay_type(AssistSession& session, const step::Type& type) {
    auto focused = focused_element_info(session.app);
    // `type_into_box` is told no control, so the focus must be checked first: a text control with
    // the step's label. The container counts only for a step that has a kind.
    const bool has_focus = focused && focused->kind == ControlKind::Text && focused->name == type.label &&
                           (!type.kind || focused->container == type.container);
    if (!has_focus) return outcome::Refused{fmt::format("'{}' does not have the focus", type.label)};
    return type_into_box(session, type.placeholder);
}

StepOutcome replay_step(AssistSession& session, const RecipeStep& step) {
    if (auto* click = std::get_if<step::Click>(&step)) return replay_click(session, *click);
    if (auto* type = std::get_if<step::Type>(&step)) return replay_type(session, *type);
    if (auto* select = std::get_if<step::Select>(&step))
        return select_in_dropdown(session, select->placeholder, step_anchor(*select));
    if (auto* key = std::get_if<step::Key>(&step)) {
        // Enter is pressed only while a list is open. Otherwise the StepEnd ends the pass at once:
        // it bypasses `step_failure`, so the model is not asked even when there is one.
        if (key->name == KeyName::Enter && !is_list_open(session.app)) {
            session.log("assist: refused a recipe Enter outside an open list");
            return StepEnd{Failed{std::string(recipe_enter_text)}};
        }
        return perform_action(session, action::Key{key->name});
    }
    return perform_action(session, action::Scroll{std::get<step::Scroll>(step).dy});
}

// Step n could not be replayed: the model takes over from there, or the pass ends.
LearnResult step_failure(AssistSession& session, const Recipe& recipe, std::size_t n, const ActionResult& result,
                         bool refused_forbidden) {
    const bool missing = std::holds_alternative<outcome::Missing>(result);
    // The result must be Missing or Refused, as std::get throws on anything else; `replay_recipe`
    // deals with Done and Fatal before it calls this.
    const std::string text =
        missing ? std::get<outcome::Missing>(result).label : std::get<outcome::Refused>(result).text;
    if (!session.step_model) {
        if (missing) return Failed{fmt::format("anchor missing: {}", text)};
        if (refused_forbidden) return Failed{std::string(forbidden_not_clicked_text)};
        return Failed{text};
    }
    session.log(fmt::format("assist: recipe step {} failed ({}); asking TAVO", n, text));
    // Steps count from 1 and the failed one is left out: with n = 3 the history gets steps 1 and
    // 2, then a Fail with the reason, cut to `why_max_chars`. The model thus learns what was
    // already done and why it is being asked.
    const std::vector<RecipeStep> before(recipe.steps.begin(), recipe.steps.begin() + static_cast<std::ptrdiff_t>(n - 1));
    session.history = describe_replayed_step(before);
    session.history.push_back(
        action::Fail{first_code_points_utf8(fmt::format("recipe step failed: {}", text), why_max_chars)});
    LearnResult learned = learn_loop(session);
    // Only Done goes on to `end_with_save`; a stop or a failure of the loop is returned as it is.
    if (std::holds_alternative<Done>(learned)) return end_with_save(session, false);
    return learned;
}

}  // namespace

LearnResult replay_flow(AssistSession& session) {
    if (!session.recipe_store) return Failed{"Could not load the recipe: no recipe store"};
    auto loaded = session.recipe_store->load(session.emr, session.flow.id);
    if (!loaded) return Failed{fmt::format("Could not load the recipe: {}", loaded.error())};
    if (!*loaded) return Failed{fmt::format("No {} recipe for this EMR yet. Use Learn first.", session.flow.name)};
    return replay_recipe(session, **loaded);
}

LearnResult replay_recipe(AssistSession& session, const Recipe& recipe) {
    const std::size_t total = recipe.steps.size();
    for (std::size_t n = 1; n <= total; ++n) {
        const RecipeStep& step = recipe.steps[n - 1];
        if (session.status_sink) session.status_sink->publish({session.action_count + 1, total, step_detail(step)});
        session.log(fmt::format("assist: replay {} of {}: {}", n, total, step_kind(step)));
        Readiness ready = wait_emr_ready(session);
        if (std::holds_alternative<readiness::Stopped>(ready)) return Stopped{};
        if (auto* lost = std::get_if<readiness::Lost>(&ready)) return Failed{lost->text};

        // Taken before the step, so that a higher count afterwards shows the refusal happened
        // during this step. Without a model, that replaces the text of a Refused result with the
        // forbidden-control text; a Missing result keeps its anchor message.
        const std::uint64_t refusals_before = session.refusal_count;
        StepOutcome outcome = replay_step(session, step);
        if (auto* end = std::get_if<StepEnd>(&outcome)) return end->end;
        const ActionResult& result = std::get<ActionResult>(outcome);
        if (std::holds_alternative<outcome::Done>(result)) continue;
        if (auto* fatal = std::get_if<outcome::Fatal>(&result)) {
            if (std::holds_alternative<readiness::Stopped>(fatal->why)) return Stopped{};
            return Failed{std::get<std::string>(fatal->why)};
        }
        return step_failure(session, recipe, n, result, session.refusal_count > refusals_before);
    }
    // Reached when every step was done, or at once for a recipe without steps. An error here still
    // ends the pass as Failed, although the steps themselves succeeded.
    auto saved = save_learned_recipe(session, true);
    if (!saved) return Failed{saved.error()};
    return Done{session.action_count, false};
}

}  // namespace tavo::assist
