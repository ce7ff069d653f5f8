#include "shell/foreground_trigger.h"

namespace tavo {

// Other applications' windows are not read yet: no usable window is known.
ForegroundReport foreground_at_trigger(const App&) { return {}; }

}  // namespace tavo
