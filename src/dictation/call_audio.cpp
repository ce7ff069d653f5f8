#include "dictation/call_audio.h"

#include "dictation/visit_state.h"

namespace tavo {

void stop_call_audio(const App& app) {
    auto running = state<VisitState>(app).call_audio.take();
    if (!running) return;
    // The capture thread polls the flag and ends on its own; joining it is the capture's.
    running->handle.stop_flag->store(true);
}

}  // namespace tavo
