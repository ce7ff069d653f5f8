#pragma once
#include "shell/app.h"

namespace tavo {

// Tells every window that the settings changed: the event `tavo-settings` with a null payload.
void emit_settings_changed(const App& app);

}  // namespace tavo
