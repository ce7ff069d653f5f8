/*
 * Keeps a visit's time as a banked total plus an optional start of the running stretch, so nothing
 * here has to tick. Status changes that end a visit's capture stop the clock first, which folds
 * the last stretch into the total. The App overloads read the wall clock, then lock the program's
 * record and apply the same rule to it.
 */
#include "dictation/visit_clock.h"

#include "dictation/ptt_clock.h"

namespace tavo {

void stop_the_clock(VisitRecording& recording, std::uint64_t now_ms) {
    if (!recording.running_since) return;
    // With 5000 ms banked and a stretch begun at 10000, stopping at 12500 gives 7500. Stopping at
    // 9000 leaves 5000, where the unsigned subtraction would wrap to a huge number.
    if (now_ms > *recording.running_since) recording.elapsed_ms += now_ms - *recording.running_since;
    recording.running_since.reset();
}

void start_the_clock(VisitRecording& recording, std::uint64_t now_ms) {
    if (!recording.running_since) recording.running_since = now_ms;
}

bool finish_visit(VisitRecording& recording, std::uint64_t id, std::uint64_t now_ms) {
    if (recording.status == VisitStatus::Idle || recording.id != id) return false;
    stop_the_clock(recording, now_ms);
    recording.status = VisitStatus::Idle;
    return true;
}

bool to_processing(VisitRecording& recording, std::uint64_t id, std::uint64_t now_ms) {
    // A second call for the same visit finds it Processing and returns false.
    if (recording.status != VisitStatus::Saving || recording.id != id) return false;
    stop_the_clock(recording, now_ms);
    recording.status = VisitStatus::Processing;
    recording.id = id;
    return true;
}

void mirror_the_recording(HudVisit& view, const VisitRecording& recording) {
    const VisitStatus status = recording.status;
    view.locked = status == VisitStatus::Starting || status == VisitStatus::Recording || status == VisitStatus::Saving;
    view.elapsedMs = recording.elapsed_ms;
    view.runningSince = recording.running_since;
    view.paused = status == VisitStatus::Recording && recording.paused;
}

bool finish_visit(const App& app, std::uint64_t id) {
    const std::uint64_t now = now_unix_ms();
    return finish_visit(*state<VisitState>(app).recording.lock(), id, now);
}

bool to_processing(const App& app, std::uint64_t id) {
    const std::uint64_t now = now_unix_ms();
    return to_processing(*state<VisitState>(app).recording.lock(), id, now);
}

VisitRecording recording_copy(const App& app) { return state<VisitState>(app).recording.get(); }

}  // namespace tavo
