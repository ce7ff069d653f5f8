#include "dictation/hud_window.h"

namespace tavo {

// The dictation bar is not built yet.
void build_ptt_hud_thread(const App&) {}

// Seams: the bar window is not built yet, so there is nothing to place, show or reset.
void place_bar(const App&) {}
void show_bar_noactivate(const App&) {}
void hide_bar_card_later(const App&, std::chrono::milliseconds) {}

}  // namespace tavo
