#pragma once
#include "shell/app.h"
#include "shell/launch_actions.h"

namespace tavo {

// Shows the main window, building it on a thread of its own when it does not exist.
void show_main_window(const App& app, LaunchAction action);

}  // namespace tavo
