#pragma once
// The end of a virtual visit's playback audio, as visit recording reports it.
#include <cstdint>

#include "shell/app.h"

namespace tavo {

// No more playback audio comes for visit `id`: while that visit is starting or recording the
// bar notes "failed" and the engine is told; otherwise nothing.
void call_audio_end(const App& app, std::uint64_t id);

}  // namespace tavo
