#pragma once
#include "shell/app.h"

namespace tavo {

// Brings the settings window to the front, building it when missing.
void open_settings_window(const App& app);

}  // namespace tavo
