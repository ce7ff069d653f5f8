#include "dictation/bar_actions.h"

#include "shell/tray_commands.h"

namespace tavo {

// Only the actions that land on tray commands are built yet; the others are dropped.
void hud_action_dispatch(const App& app, const std::string& action, const std::optional<std::string>&) {
    if (action == "guide") {
        open_dictation_guide(app);
    } else if (action == "retryHotkeys") {
        retry_hotkeys(app);
    }
}

}  // namespace tavo
