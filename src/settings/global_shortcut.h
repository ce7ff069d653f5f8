#pragma once
// The one receiver of every press and release of the program's global hotkeys.
#include "platform/global_shortcuts.h"
#include "shell/app.h"

namespace tavo {

// Runs the role of the hotkey behind `id`: the dictation box toggle, the dictation key, Send to
// EMR, the note paste, or showing and hiding the main window. Main thread; never waits.
void on_global_shortcut(const App& app, platform::ShortcutId id, platform::ShortcutState state);

// Makes on_global_shortcut the framework's receiver of hotkey presses. Main thread.
void install_global_shortcut_handler(const App& app);

}  // namespace tavo
