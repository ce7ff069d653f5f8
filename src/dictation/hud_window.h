#pragma once
#include <chrono>

#include "shell/app.h"

namespace tavo {

// Builds the dictation bar window "ptt-hud" (hidden); the body of its start-up thread.
void build_ptt_hud_thread(const App& app);

// Places the bar on its screen from the position saved for that screen, or at its default place.
void place_bar(const App& app);
// Shows `ptt-hud` without taking the focus.
void show_bar_noactivate(const App& app);
// After `delay`, returns the bar to its normal state when nothing changed it meanwhile.
void hide_bar_card_later(const App& app, std::chrono::milliseconds delay);

}  // namespace tavo
