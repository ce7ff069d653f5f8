#include "emr/send_to_emr.h"

#include "emr/emr_state.h"
#include "shell/app_state.h"
#include "shell/status_line.h"

namespace tavo {

// The run itself is not built yet: the gate answers, and a trigger that passes it starts nothing.
SendStart send_to_emr_start(const App& app, bool, std::uint32_t) {
    const bool enabled = state<AppState>(app).settings.lock()->emr.enabled;
    if (!enabled) {
        set_status(app, "Turn on Send to EMR (beta) in Settings", true);
        return SendStart::Off;
    }
    if (auto* emr = try_state<EmrState>(app); emr && emr->busy.load()) return SendStart::Running;
    return SendStart::Started;
}

}  // namespace tavo
