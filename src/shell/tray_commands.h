#pragma once
// The commands of the tray menu's items, and the small ones carried out here.
#include <string>

#include "shell/app.h"

namespace tavo {

// Carries out the command of the chosen item; an unknown id does nothing. Main thread.
void on_menu_event(const App& app, const std::string& item_id);

// Sets the dictation language through the apply step; the same code again does nothing.
void on_tray_dictation_language(const App& app, const std::string& code);

// Registers the hotkeys again from the current settings, then checks them as asked by the user.
void retry_hotkeys(const App& app);

// Brings the dictation guide to the front, building it on a thread of its own when missing.
void open_dictation_guide(const App& app);

// Releases the hotkeys and ends the event loop with `status`.
void quit_app(const App& app, int status);

}  // namespace tavo
