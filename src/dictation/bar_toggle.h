#pragma once
#include "shell/app.h"

namespace tavo {

// Shows the dictation bar with its template picker, or hides it again (the box hotkey).
// Runs on a thread of its own.
void toggle_dictation_bar(const App& app);

}  // namespace tavo
