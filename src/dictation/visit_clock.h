#pragma once
// The visit's clock and status rules, on a VisitRecording taken under its lock, and the copy
// of the clock that every write to the bar's visit view carries. The wall clock is passed in.
#include <cstdint>

#include "dictation/ptt_state.h"
#include "dictation/visit_state.h"
#include "shell/app.h"

namespace tavo {

// Adds the running stretch (0 when `now_ms` is earlier) to elapsed_ms and stops the clock.
void stop_the_clock(VisitRecording& recording, std::uint64_t now_ms);
// Starts a stretch at `now_ms` unless one runs.
void start_the_clock(VisitRecording& recording, std::uint64_t now_ms);
// When the visit `id` is not idle: stops the clock and makes it idle. True when it changed.
bool finish_visit(VisitRecording& recording, std::uint64_t id, std::uint64_t now_ms);
// When the visit `id` is saving: stops the clock and makes it processing. True when it changed.
bool to_processing(VisitRecording& recording, std::uint64_t id, std::uint64_t now_ms);

// Copies the recording's clock into the bar's visit view: locked while starting, recording or
// saving; paused only while recording.
void mirror_the_recording(HudVisit& view, const VisitRecording& recording);

// The same rules on the program's record, under its lock, with the real wall clock.
bool finish_visit(const App& app, std::uint64_t id);
bool to_processing(const App& app, std::uint64_t id);
// A copy of the program's recording, for mirroring under the bar's lock afterwards.
VisitRecording recording_copy(const App& app);

}  // namespace tavo
