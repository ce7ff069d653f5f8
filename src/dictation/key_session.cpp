#include "dictation/key_events.h"

namespace tavo {

// The push-to-talk key session is not built yet: key events are received and dropped.
void on_ptt_key(const App&, PttKeyEvent) {}

}  // namespace tavo
