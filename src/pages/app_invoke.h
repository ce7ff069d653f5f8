#pragma once
// The framework's command handler: each page call that the permission table let through,
// turned into one app command and its one answer.
#include "platform/framework.h"
#include "shell/app.h"

namespace tavo {

// Parses the call's argument text, dispatches the command and writes the answer as compact
// JSON. Runs on the main thread.
platform::CommandReply app_invoke_handler(const App& app, const platform::CommandCall& call);

// Installs app_invoke_handler on the framework; before the first window is built.
void install_app_command_handler(const App& app);

}  // namespace tavo
