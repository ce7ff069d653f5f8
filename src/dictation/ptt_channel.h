#pragma once
// Commands from native code to the page engine's dictation part in the main window.
#include <string>

#include <nlohmann/json.hpp>

#include "shell/app.h"

namespace tavo {

// "window.__tavoPtt&&window.__tavoPtt.command({…})" with the command as compact JSON; text
// that is not UTF-8 is replaced.
std::string ptt_command_script(const nlohmann::ordered_json& command);

// Hands `command` to the engine without waiting for the engine. True when the script ran in
// `main`'s page; false (the command dropped) without a main window, when its current
// document is not the web application or a navigation is pending, or when the main thread did
// not take it in time. Any thread; one thread's commands arrive in the order it sent them.
bool send_ptt_command(const App& app, const nlohmann::ordered_json& command);

}  // namespace tavo
