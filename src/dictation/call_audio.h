#pragma once
// The capture of the computer's playback audio during a virtual visit.
#include "shell/app.h"

namespace tavo {

// Takes the running capture out of VisitState, when there is one, and tells its thread to
// stop. Any thread; never waits for the capture.
void stop_call_audio(const App& app);

}  // namespace tavo
