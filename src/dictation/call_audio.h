#pragma once
// The capture of the computer's playback audio during a virtual visit: its start for a visit,
// its stop, and its end when the device is gone for good.
#include <chrono>
#include <cstdint>
#include <string>

#include "dictation/system_audio.h"
#include "dictation/visit_state.h"
#include "shell/app.h"

namespace tavo {

struct CallAudioTiming {
    std::chrono::milliseconds start_wait{8000};
    CaptureTiming capture;
};

// Starts the capture for visit `id` on the thread "tavo-call-audio" and returns once it runs
// (stored in VisitState) or has failed ("visit: call audio did not start: {}", then
// call_audio_end). A capture that starts after its visit stopped or changed is stopped again.
// Runs on a worker thread: it waits.
void call_audio_start(const App& app, std::uint64_t id, const CallAudioTiming& timing = {});

// Takes the running capture out of VisitState, when there is one, and stops and joins it on
// a thread of its own. Any thread; never waits. The page reload stops any capture; the
// visit's own stop, discard and errors name their visit, so a late event of an earlier visit
// leaves the current visit's capture alone.
void stop_call_audio(const App& app);
void stop_call_audio(const App& app, std::uint64_t visit_id);

// Sets the handle's stop flag and waits for its thread to end. Never under a lock.
void stop_capture(const CallAudioHandle& handle);

// The visit `id` is starting or recording.
bool visit_capturing(const App& app, std::uint64_t id);

// The capture of visit `id` gave up: logged as "visit: call audio stopped: {}", then
// call_audio_end.
void call_audio_stopped(const App& app, std::uint64_t id, const std::string& reason);

}  // namespace tavo
