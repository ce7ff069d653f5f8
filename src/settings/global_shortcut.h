#pragma once
// The one receiver of every press and release of the program's global hotkeys.
#include <cstdint>
#include <optional>

#include "dictation/ptt_state.h"
#include "platform/global_shortcuts.h"
#include "settings/settings.h"
#include "shell/app.h"

namespace tavo {

enum class ShortcutAction : std::uint8_t {
    None,
    ToggleBar,         // the dictation box hotkey
    DictationPress,    // the dictation key as a hotkey: key event 0
    DictationRelease,  // key event 1
    SendToEmr,
    Paste,
    ToggleMain,  // hide the main window when it shows, else show it
};

// Which role a press or release plays: the box first (it wins a tie), then the dictation key,
// then, for presses only, Send to EMR (while on), paste and open, the last three compared by
// parsing the current settings' texts.
ShortcutAction shortcut_action(const GlobalShortcut& pressed, bool press, const std::optional<GlobalShortcut>& box,
                               const std::optional<GlobalShortcut>& dictation, const Settings& settings);

// Runs the role of the hotkey behind `id`. Main thread; never waits for long work.
void on_global_shortcut(const App& app, platform::ShortcutId id, platform::ShortcutState state);

// Makes on_global_shortcut the framework's receiver of hotkey presses. Main thread.
void install_global_shortcut_handler(const App& app);

}  // namespace tavo
