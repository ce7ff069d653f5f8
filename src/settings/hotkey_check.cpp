#include "settings/hotkey_check.h"

namespace tavo {

// Seam: the conflict notice is not built yet, so a check has nothing to update.
void start_hotkey_check(const App&, bool) {}

}  // namespace tavo
