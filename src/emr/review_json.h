#pragma once
// The review window's view as JSON: the payload of `emr-state` and the answer of
// `get_emr_state`.
#include <nlohmann/json.hpp>

#include "emr/emr_state.h"
#include "shell/app.h"

namespace tavo {

// Keys in the view's field order: phase, title, detail, screenPatient, expectedPatient, rows,
// undoHint, elapsedMs.
nlohmann::ordered_json emr_review_json(const EmrReview& view);

// The body of `get_emr_state`: the view copied under its lock, as JSON.
nlohmann::ordered_json get_emr_state_command(const App& app);

// Sends the view to `emr-review` as `emr-state`; a window that is missing drops it.
void emit_emr_state(const App& app, const EmrReview& view);

}  // namespace tavo
