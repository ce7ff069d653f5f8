#pragma once
// The handler of every event of every window.
#include "platform/framework.h"
#include "shell/app.h"

namespace tavo {

// A close request of `main`, `settings` or `dictation-guide` hides the window instead, so the
// program stays in the tray; for `main` the dictation bar is told too. Without any tray a
// close of `main` quits, since nothing else would be left to reach the program by. Close
// requests of other windows proceed. Main thread.
platform::WindowEventOutcome on_window_event(const App& app, const platform::WindowEvent& event);

// Installs on_window_event as the framework's window-event handler; before any window exists.
void install_window_event_handler(const App& app);

}  // namespace tavo
