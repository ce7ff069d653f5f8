#pragma once
// The Assist window's view as JSON: the payload of `assist-state` and the answer of
// `get_assist_state`.
#include <nlohmann/json.hpp>

#include "assist/assist_state.h"
#include "shell/app.h"

namespace tavo {

// Keys in the view's field order; total, screenPatient and expectedPatient null when absent.
nlohmann::ordered_json assist_view_json(const AssistView& view);

// A copy of the view (held under its lock).
inline AssistView build_assist_view(const AssistView& view) { return view; }

// Sends the view to `emr-assist` as `assist-state`; a window that is missing drops it.
void emit_assist_view(const App& app, const AssistView& view);

}  // namespace tavo
