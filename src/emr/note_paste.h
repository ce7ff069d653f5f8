#pragma once
#include "shell/app.h"

namespace tavo {

// The paste worker: pastes the received note and clears the paste busy flag when it ends.
void paste_received_note(const App& app);

}  // namespace tavo
