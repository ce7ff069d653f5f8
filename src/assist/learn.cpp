/*
 * Runs a pass in which the model picks the actions, then stores what was recorded as a recipe.
 * Each round goes through the guard, a new screenshot, the model and the executor, and adds an
 * entry to session.history, which the next request carries. The loop itself never saves;
 * end_with_save does that and makes the final result.
 */
#include "assist/learn.h"

#include <fmt/format.h>

#include <type_traits>

#include "assist/assist_actions.h"
#include "assist/executors.h"
#include "assist/guard.h"
#include "assist/placeholder.h"
#include "emr/screenshot.h"

namespace tavo::assist {
namespace {

using learn_result::Done;
using learn_result::Failed;
using learn_result::Stopped;

// The triple braces print one literal pair around the name, as in "Typing {dob}", so the status
// shows the placeholder and not the patient's value. "Clicking" is the fallback; learn_loop
// returns on Done and Fail before it gets here.
std::string action_detail(const Action& action) {
    if (auto* type = std::get_if<action::Type>(&action))
        return fmt::format("Typing {{{}}}", normalize_placeholder(type->placeholder));
    if (auto* select = std::get_if<action::Select>(&action))
        return fmt::format("Choosing {{{}}}", normalize_placeholder(select->placeholder));
    if (auto* key = std::get_if<action::Key>(&action)) return fmt::format("Pressing {}", key_name_text(key->name));
    if (std::holds_alternative<action::Scroll>(action)) return "Scrolling";
    return "Clicking";
}

// The history's entry of a blocked action: why says what blocked it.
Action blocked_entry(const Action& action, const std::string& text) {
    Action entry = history_entry(action);
    std::visit(
        [&](auto& a) {
            // Kinds of action without a `why` are left unchanged. The prefix is added before the
            // cut, so it counts towards why_max_chars.
            if constexpr (requires { a.why; }) a.why = first_code_points_utf8("BLOCKED: " + text, why_max_chars);
        },
        entry);
    return entry;
}

}  // namespace

LearnResult learn_loop(AssistSession& session) {
    if (!session.step_model) return Failed{std::string(learn_off_text)};
    std::uint64_t blocked_in_row = 0;
    for (;;) {
        // Comes before the screenshot, so the picture is taken once the EMR window was found in
        // front.
        Readiness ready = wait_emr_ready(session);
        if (std::holds_alternative<readiness::Stopped>(ready)) return Stopped{};
        if (auto* lost = std::get_if<readiness::Lost>(&ready)) return Failed{lost->text};

        session_status(session, "Reading the EMR window…");
        auto shot = capture_assist_screenshot(session.app, session.window);
        if (!shot) return Failed{shot.error()};
        // The model's points refer to this picture, so its size has to be stored before
        // perform_action runs.
        session.screenshot_width = shot->width;
        session.screenshot_height = shot->height;

        session_status(session, "Asking TAVO for the next step…");
        auto next = session.step_model->next_step(session.emr, session.flow.id, *shot, session.history);
        if (!next) return Failed{fmt::format("TAVO did not answer: {}", next.error())};
        const Action& action = next->action;
        session.log(fmt::format("assist: model says {}", action_kind(action)));
        if (std::holds_alternative<action::Done>(action)) return Done{session.action_count, false};
        if (auto* fail = std::get_if<action::Fail>(&action)) return Failed{fmt::format("TAVO stopped: {}", fail->why)};

        // The count covers finished actions, so the one about to run is one higher: after 4
        // actions the status says 5.
        if (session.status_sink) session.status_sink->publish({session.action_count + 1, std::nullopt, action_detail(action)});
        ActionResult result = perform_action(session, action);
        if (std::holds_alternative<outcome::Done>(result)) {
            session.history.push_back(history_entry(action));
            blocked_in_row = 0;
            continue;
        }
        if (auto* fatal = std::get_if<outcome::Fatal>(&result)) {
            if (std::holds_alternative<readiness::Stopped>(fatal->why)) return Stopped{};
            return Failed{std::get<std::string>(fatal->why)};
        }
        // Done and Fatal have been handled above, so only Refused and Missing are left and the
        // second get cannot throw.
        const std::string text = std::holds_alternative<outcome::Refused>(result)
                                     ? std::get<outcome::Refused>(result).text
                                     : std::get<outcome::Missing>(result).label;
        session.log(fmt::format("assist: action blocked ({})", text));
        // The counter is 0, 1 and 2 for the first three blocked actions in a row, which go into
        // the history; the fourth finds 3 and ends the pass. A success in between starts again
        // from 0.
        if (blocked_in_row >= blocked_actions_told) return Failed{text};
        // Blocked tries count too, so they also use up the guard's max_actions.
        ++session.action_count;
        session.history.push_back(blocked_entry(action, text));
        ++blocked_in_row;
    }
}

// The forbidden check comes first, so such a pass gives an error even when there is nothing to
// save. Besides the refusals, the names of the controls really clicked are tested again.
std::expected<bool, std::string> save_learned_recipe(AssistSession& session, bool nothing_new) {
    const bool forbidden_clicked =
        std::ranges::any_of(session.clicked, [](const std::string& name) { return has_forbidden_word(name); });
    if (session.refusal_count > 0 || forbidden_clicked) return std::unexpected(std::string(forbidden_not_saved_text));
    if (nothing_new || session.recorded.empty()) return false;
    // Reached only with something to save; a pass without new steps needs no store.
    if (!session.recipe_store) return std::unexpected(std::string("Could not save the recipe: no recipe store"));
    Recipe recipe{session.emr, std::nullopt, session.flow.id, session.recorded, "desktop-learn"};
    if (auto saved = session.recipe_store->save(recipe); !saved)
        return std::unexpected(fmt::format("Could not save the recipe: {}", saved.error()));
    return true;
}

// A failed save makes the whole pass Failed, even though its actions were carried out.
LearnResult end_with_save(AssistSession& session, bool nothing_new) {
    auto saved = save_learned_recipe(session, nothing_new);
    if (!saved) return Failed{saved.error()};
    return Done{session.action_count, *saved};
}

}  // namespace tavo::assist
