#pragma once
// The command-line check that says which window Send to EMR would choose now.
#include <string>

#include "platform/launcher.h"
#include "shell/app.h"

namespace tavo {

inline constexpr const char* window_check_switch = "--emr-window-check";

// Whether any argument, the program's path included, is exactly the check switch.
bool is_window_check(int argc, char** argv);

// "[tavo-desktop] emr window check: in front {}; {}; identity: {}" for the desktop as it is now;
// every piece that cannot be read says "none" or "not read". Needs only the desktop.
std::string emr_window_check_line(const App& app);

// Prints the check's line on standard error with a desktop that needs no framework and no
// display; the process then exits with status 0.
int run_window_check(platform::Launcher& launcher);

}  // namespace tavo
