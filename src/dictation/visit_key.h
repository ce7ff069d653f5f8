#pragma once
// The dictation key while it serves visit recording: the key marks kept on VisitRecording,
// and the visit toggle that a finished press takes.
#include <cstdint>

#include "dictation/visit_state.h"
#include "shell/app.h"
#include "shell/process_values.h"

namespace tavo {

enum class VisitKeyStep : std::uint8_t { None, Start, Stop, Busy };

struct VisitKeyAction {
    VisitKeyStep step = VisitKeyStep::None;
    std::uint64_t id = 0;
    bool operator==(const VisitKeyAction&) const = default;
};

// One key event on the visit record, under its lock: a press marks the key down, another key
// during the hold marks the press as a chord, and a release of a press that was no chord takes
// one visit_key_step. Space, and every other event, take none.
VisitKeyAction visit_key_event(VisitRecording& recording, PttKeyEvent event);

// The visit toggle's change to the record, under its lock: none while starting, stop (the
// visit becomes saving) while recording, busy while saving, and otherwise a new visit that
// takes the next id and starts with its clock at zero.
VisitKeyAction visit_key_step(VisitRecording& recording);

// Acts on a step, outside the lock: the stop, the "Saving the last recording…" card, or the start.
void visit_key_toggle(const App& app, VisitKeyAction action);

}  // namespace tavo
