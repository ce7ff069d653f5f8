#include "emr/note_paste.h"

#include "shell/app_state.h"

namespace tavo {

// Note paste is not built yet: the worker only gives the busy flag back.
void paste_received_note(const App& app) { state<AppState>(app).paste_busy.store(false); }

}  // namespace tavo
