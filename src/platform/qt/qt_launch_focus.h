#pragma once
#include <QWidget>

namespace platform::qt {

// Asks the window manager to activate `window` for the launch whose start-up id a second
// start handed over (set_launch_startup_id), with that launch's time stamp, and ends the
// launch's start-up notification. False when no launch was pending. Main thread only.
bool focus_for_launch(QWidget& window);

}  // namespace platform::qt
