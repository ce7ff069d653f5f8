#pragma once
#include <optional>
#include <string>

#include "shell/app.h"

namespace tavo {

// The body of `hud_action`: one action of the dictation bar, the guide or the settings page.
void hud_action_dispatch(const App& app, const std::string& action, const std::optional<std::string>& value);

}  // namespace tavo
