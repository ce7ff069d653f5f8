#pragma once
// The run of a saved recipe: each step's control found again by its anchor and acted on
// through the guard and the executors the model's actions use; a step that cannot be replayed
// hands over to the model when the account may learn, or ends the pass with its reason.
#include <string_view>

#include "assist/learn.h"

namespace tavo::assist {

inline constexpr std::string_view recipe_enter_text =
    "A recipe step would press Enter outside a list; nothing more was typed";
// Without a model, a replayed click refused for a forbidden word.
inline constexpr std::string_view forbidden_not_clicked_text =
    "A forbidden control was asked for; nothing was clicked";

// Loads the flow's recipe for the session's EMR product and replays it.
LearnResult replay_flow(AssistSession& session);

// Replays every step; all done ends Done with saved = false, a full replay storing nothing.
LearnResult replay_recipe(AssistSession& session, const Recipe& recipe);

}  // namespace tavo::assist
