#pragma once
#include <expected>
#include <string>
#include <vector>

#include "shell/app.h"

namespace tavo {

// The set-up step: runs once on the main thread before the event loop dispatches.
// `arguments` are the command line after the program's own path. An error stops the program.
std::expected<void, std::string> setup_app(const App& app, const std::vector<std::string>& arguments);

// Installs the foreground-change hook through the main thread and builds the hidden
// small windows.
void build_startup_windows(const App& app);
void startup_windows_thread(App app);

}  // namespace tavo
