#pragma once
// The dictation bar's own actions: its buttons, menu rows and keys as `hud_action` names them.
#include <optional>
#include <string>

#include "shell/app.h"

namespace tavo {

// Carries out a dictation action of the bar; false when `action` is none of them. Main thread.
bool dictation_bar_action(const App& app, const std::string& action, const std::optional<std::string>& value);

}  // namespace tavo
