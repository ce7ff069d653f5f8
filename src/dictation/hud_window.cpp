#include "dictation/hud_window.h"

namespace tavo {

// The dictation bar is not built yet.
void build_ptt_hud_thread(const App&) {}

}  // namespace tavo
