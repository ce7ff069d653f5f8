#include "assist/assist_window.h"

namespace tavo {

// EMR Assist is not built yet: nothing is shown.
void open_assist_window(const App&, AssistMode) {}

}  // namespace tavo
