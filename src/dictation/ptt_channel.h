#pragma once
// Commands from native code to the page engine's dictation part in the main window.
#include <nlohmann/json.hpp>

#include "shell/app.h"

namespace tavo {

// Hands `command` to the engine without waiting for it; false when it could not be handed
// over. Not wired yet: nothing is sent and the answer is false.
bool send_ptt_command(const App& app, const nlohmann::ordered_json& command);

}  // namespace tavo
