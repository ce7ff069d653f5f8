#pragma once
// The playback-audio feed of a virtual visit, as visit recording starts and ends it.
#include <cstdint>

#include "shell/app.h"

namespace tavo {

// Starts the capture of the computer's playback audio for visit `id`; returns once it runs or
// has failed. No capture is built on this desktop yet: it always fails, which the bar shows
// as its "failed" notice while the visit records the microphone alone.
void call_audio_start(const App& app, std::uint64_t id);

// No more playback audio comes for visit `id`: while that visit is starting or recording the
// bar notes "failed" and the engine is told; otherwise nothing.
void call_audio_end(const App& app, std::uint64_t id);

}  // namespace tavo
