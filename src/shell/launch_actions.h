#pragma once
// What a start, a command-line word, a link or a tray item asks the running program to do.
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/app.h"

namespace tavo {

enum class LaunchAction : std::uint8_t {
    Open = 0,
    NewVisit = 1,
    Settings = 2,
    Paste = 3,
    SendToEmr = 4,
    EmrAssist = 5,
    None = 255,
};

// The word after its prefix: leading and trailing "/" stripped, ASCII lower-cased.
LaunchAction action_word(std::string_view word);
// An argument names an action only after "--" or, failing that, "/".
LaunchAction launch_action(std::string_view argument);
LaunchAction launch_action_of_arg(std::string argument);
std::string_view launch_action_name(LaunchAction action);

// Logs "action: {}" and runs the action.
void dispatch_action(const App& app, LaunchAction action);

}  // namespace tavo

namespace tavo {

// Starts the paste worker unless a paste is running already (the busy flag is taken by swap).
void paste_latest_note_start(const App& app);

}  // namespace tavo
