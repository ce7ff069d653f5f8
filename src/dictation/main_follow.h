#pragma once
#include "shell/app.h"

namespace tavo {

// Tells the dictation bar that the main window went away (hidden by a close request): the
// bar no longer counts it as focused and checks again whether it is in front. Main thread.
void main_window_went_away(const App& app);

}  // namespace tavo
