#pragma once
// The delayed check that turns the table of refused hotkeys into the notice.
#include "shell/app.h"

namespace tavo {

// Starts a check; `asked` when the user chose Retry. Any thread; returns at once.
void start_hotkey_check(const App& app, bool asked);

}  // namespace tavo
