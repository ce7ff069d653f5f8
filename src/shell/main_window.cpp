#include "shell/main_window.h"

namespace tavo {

// The main window is not built yet: nothing is shown.
void show_main_window(const App&, LaunchAction) {}

}  // namespace tavo

namespace tavo {

// The main window is not built yet: there is none to send home.
void navigate_main_home(const App&, LaunchAction) {}

}  // namespace tavo
