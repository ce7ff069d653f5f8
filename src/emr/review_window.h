#pragma once
#include "shell/app.h"

namespace tavo {

// The review window asks which window is the EMR; it does not wait for the answer.
void ask_emr_window(const App& app);
// The review window shows "Click your EMR chart now…" and the watch for that click starts.
void choose_emr_window_command(const App& app);
// Hides `emr-review`.
void hide_emr_review(const App& app);

}  // namespace tavo
