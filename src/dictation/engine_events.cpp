#include "dictation/engine_events.h"

namespace tavo {

// The engine's dictation and visit events are not handled yet: each is dropped.
void handle_ptt_event_message(const App&, const nlohmann::json&) {}

}  // namespace tavo
