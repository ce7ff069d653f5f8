/*
 * Turns key events into visit steps: a press and release with no other key in between is a tap,
 * and what a tap does depends on the visit's status. The first two functions change a record
 * supplied by the caller, and visit_key_toggle then carries out the returned action. The status is
 * already Starting or Saving by then, as visit_start and visit_stop require.
 */
#include "dictation/visit_key.h"

#include "dictation/visit_cards.h"
#include "dictation/visit_control.h"

namespace tavo {

VisitKeyAction visit_key_event(VisitRecording& recording, PttKeyEvent event) {
    switch (event) {
        case 0:
            // A repeated press while the key is held must not clear other_key, or a key
            // combination would end as a tap.
            if (!recording.key_down) {
                recording.key_down = true;
                recording.other_key = false;
            }
            break;
        case 1:
            if (recording.key_down) {
                recording.key_down = false;
                if (!recording.other_key) return visit_key_step(recording);
            }
            break;
        case 2:
            if (recording.key_down) recording.other_key = true;
            break;
        default: break;
    }
    return {};
}

VisitKeyAction visit_key_step(VisitRecording& recording) {
    switch (recording.status) {
        case VisitStatus::Starting: return {};
        case VisitStatus::Recording:
            recording.status = VisitStatus::Saving;
            return {VisitKeyStep::Stop, recording.id};
        case VisitStatus::Saving: return {VisitKeyStep::Busy, recording.id};
        case VisitStatus::Idle:
        case VisitStatus::Processing:
            // With next_id at 7, this visit gets 7 and the next one 8. A visit still Processing
            // loses its place in the record, so its later events no longer match.
            recording.id = recording.next_id++;
            recording.status = VisitStatus::Starting;
            recording.running_since.reset();
            recording.elapsed_ms = 0;
            recording.paused = false;
            return {VisitKeyStep::Start, recording.id};
    }
    return {};
}

void visit_key_toggle(const App& app, VisitKeyAction action) {
    switch (action.step) {
        case VisitKeyStep::None: return;
        case VisitKeyStep::Stop: return visit_stop(app, action.id);
        case VisitKeyStep::Busy:
            return show_visit_card(
                app, {"saving", "neutral", "Saving the last recording…", "Start the next visit in a moment.", {}});
        case VisitKeyStep::Start: return visit_start(app, action.id, std::nullopt);
    }
}

}  // namespace tavo
