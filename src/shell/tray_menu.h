#pragma once
#include "shell/app.h"

namespace tavo {

// Rebuilds the tray menu from the current settings, account, approval and notice.
void refresh_tray_menu(const App& app);

}  // namespace tavo
