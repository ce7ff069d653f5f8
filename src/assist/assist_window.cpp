#include "assist/assist_window.h"

namespace tavo {

// EMR Assist is not built yet: nothing is shown.
void open_assist_window(const App&, AssistMode) {}

// Seam: no Assist run or learning pass exists yet to be stopped.
void request_assist_stop(const App&) {}

}  // namespace tavo
