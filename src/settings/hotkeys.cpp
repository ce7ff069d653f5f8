#include "settings/hotkeys.h"

namespace tavo {

// Global hotkeys are not registered yet: nothing was attempted.
std::optional<HotkeyRegistration> register_hotkeys(const App&, const Settings&) { return std::nullopt; }

}  // namespace tavo
