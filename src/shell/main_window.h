#pragma once
#include "shell/app.h"
#include "shell/launch_actions.h"

namespace tavo {

// Shows the main window, building it on a thread of its own when it does not exist.
void show_main_window(const App& app, LaunchAction action);

}  // namespace tavo

namespace tavo {

// When the main window exists: its title for the current environment, and the home address
// (the new-visit address for NewVisit) through the status page. Otherwise nothing.
void navigate_main_home(const App& app, LaunchAction action);

}  // namespace tavo
