#include "emr/review_window.h"

namespace tavo {

// The review window is not built yet: there is nothing to show, watch or hide.
void ask_emr_window(const App&) {}
void choose_emr_window_command(const App&) {}
void hide_emr_review(const App&) {}

}  // namespace tavo
