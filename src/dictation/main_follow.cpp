/*
 * Passes the main window's disappearance straight on to on_main_window_gone.
 */
#include "dictation/main_follow.h"

#include "dictation/bar_moves.h"

namespace tavo {

void main_window_went_away(const App& app) { on_main_window_gone(app); }

}  // namespace tavo
