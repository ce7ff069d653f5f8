#include "shell/single_instance.h"

namespace tavo {

// The single-instance socket is not built yet: every start runs as the only instance.
bool hand_to_running_instance(int, char**) { return false; }

}  // namespace tavo
