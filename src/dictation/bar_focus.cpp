#include "dictation/bar_focus.h"

namespace tavo {

BarFocusRelease release_bar_focus(const App&, bool) { return {}; }

}  // namespace tavo
