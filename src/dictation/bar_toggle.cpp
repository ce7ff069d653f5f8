#include "dictation/bar_toggle.h"

namespace tavo {

// Seam: the dictation bar's box is not built yet, so the hotkey has nothing to toggle.
void toggle_dictation_bar(const App&) {}

}  // namespace tavo
