#pragma once
// The learn loop: the model chooses one action at a time from a fresh screenshot and the
// history of what was done, every action passing the guard and its executor, until the model
// says the flow is done; and the save of what a pass learned as a draft recipe.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "assist/assist_session.h"

namespace tavo::assist {

namespace learn_result {
struct Done {
    std::uint64_t steps = 0;  // the session's action count
    bool saved = false;       // a draft recipe was stored
    bool operator==(const Done&) const = default;
};
struct Stopped {
    bool operator==(const Stopped&) const = default;
};
struct Failed {
    std::string text;
    bool operator==(const Failed&) const = default;
};
}  // namespace learn_result

using LearnResult = std::variant<learn_result::Done, learn_result::Stopped, learn_result::Failed>;

inline constexpr std::string_view forbidden_not_saved_text =
    "A forbidden control was asked for; the recipe was not saved";
inline constexpr std::string_view learn_off_text = "Learn mode is off for this account";
// A model action blocked this many times in a row goes back to the model; once more ends it.
inline constexpr std::uint64_t blocked_actions_told = 3;

// Done with saved = false when the model says done; the caller saves.
LearnResult learn_loop(AssistSession& session);

// Saved or not, or the text the pass ends with: a forbidden control asked for anywhere in the
// pass prevents the save; nothing new or no recorded steps saves nothing.
std::expected<bool, std::string> save_learned_recipe(AssistSession& session, bool nothing_new);

// The end of a pass that got this far: Done with the action count and saved, or Failed with
// the save's error.
LearnResult end_with_save(AssistSession& session, bool nothing_new);

}  // namespace tavo::assist
