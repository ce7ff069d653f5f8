#pragma once
#include "shell/app.h"

namespace tavo {

// Builds the dictation bar window "ptt-hud" (hidden); the body of its start-up thread.
void build_ptt_hud_thread(const App& app);

}  // namespace tavo
