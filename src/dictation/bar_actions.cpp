#include "dictation/bar_actions.h"

#include "dictation/bar_view.h"
#include "dictation/delivery.h"
#include "dictation/hud_action.h"
#include "dictation/visit_actions.h"
#include "settings/settings.h"
#include "shell/tray_commands.h"

namespace tavo {

// The visit bar first, then the deliveries, the bar's own actions and the shell's; unknown
// actions do nothing.
void hud_action_dispatch(const App& app, const std::string& action, const std::optional<std::string>& value) {
    if (visit_bar_action(app, action, value)) return;
    if (delivery_bar_action(app, action)) return;
    if (dictation_bar_action(app, action, value)) return;
    if (action == "guide") {
        open_dictation_guide(app);
    } else if (action == "retryHotkeys") {
        refresh_bar(app);
        retry_hotkeys(app);
    } else if (action == "setLanguage") {
        // The value comes from a page: only "account" and the table's codes reach the settings.
        if (value && (*value == "account" || dictation_language_name(*value))) on_tray_dictation_language(app, *value);
    }
}

}  // namespace tavo
