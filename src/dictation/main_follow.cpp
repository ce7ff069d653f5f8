#include "dictation/main_follow.h"

namespace tavo {

// Seam: the bar does not follow the main window yet.
void main_window_went_away(const App&) {}

}  // namespace tavo
