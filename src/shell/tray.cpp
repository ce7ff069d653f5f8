#include "shell/tray.h"

namespace tavo {

// The tray icon is not built yet: none exists.
std::expected<bool, std::string> build_tray_icon(const App&, const Settings&) { return false; }

}  // namespace tavo
