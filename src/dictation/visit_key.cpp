#include "dictation/visit_key.h"

namespace tavo {

VisitKeyAction visit_key_event(VisitRecording& recording, PttKeyEvent event) {
    switch (event) {
        case 0:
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

VisitKeyAction visit_key_step(VisitRecording&) { return {}; }

void visit_key_toggle(const App&, VisitKeyAction) {}

}  // namespace tavo
