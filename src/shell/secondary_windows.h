#pragma once
#include "shell/app.h"

namespace tavo {

// Brings the settings window to the front, building it when missing.
void open_settings_window(const App& app);

// Builds `dictation-guide` and brings it to the front; on its own thread.
void build_dictation_guide(const App& app);

}  // namespace tavo
