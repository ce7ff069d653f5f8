#include "shell/secondary_windows.h"

namespace tavo {

// The settings window is not built yet: nothing is shown.
void open_settings_window(const App&) {}

// Seam: the dictation guide window is not built yet.
void build_dictation_guide(const App&) {}

}  // namespace tavo
