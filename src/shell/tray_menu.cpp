#include "shell/tray_menu.h"

namespace tavo {

// Seam: the tray menu is built once at start-up for now; rebuilding it comes with the menu model.
void refresh_tray_menu(const App&) {}

}  // namespace tavo
