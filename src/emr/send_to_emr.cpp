/*
 * Turns a trigger into at most one background run: it checks the setting, claims the shared `busy`
 * flag and starts a thread on send_to_emr_thread, which clears the flag when it ends.
 */
#include "emr/send_to_emr.h"

#include <fmt/format.h>

#include "emr/emr_state.h"
#include "emr/send_to_emr_run.h"
#include "platform/threads.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/status_line.h"

namespace tavo {

SendStart send_to_emr_start(const App& app, bool usable_window_in_front, std::uint32_t pid) {
    const bool enabled = state<AppState>(app).settings.lock()->emr.enabled;
    if (!enabled) {
        set_status(app, "Turn on Send to EMR (beta) in Settings", true);
        return SendStart::Off;
    }
    auto& emr = state<EmrState>(app);
    // Test and set are one step, so of two triggers arriving together only one goes on.
    if (emr.busy.exchange(true)) return SendStart::Running;
    const SendTrigger trigger{usable_window_in_front, pid};
    // The thread outlives this call, so its body holds copies and no reference to `app`.
    App copy = app;
    auto body = [copy, trigger] { send_to_emr_thread(copy, trigger); };
    const auto& hooks = send_run_hooks();
    auto spawned = hooks.spawn ? hooks.spawn(std::move(body)) : platform::spawn_thread("", std::move(body));
    if (!spawned) {
        // No thread, no run: the flag must not stay set, or every later trigger is ignored.
        emr.busy.store(false);
        diag_log(fmt::format("emr: error ({})", spawned.error()));
        set_status(app, std::string(stopped_status_text), true);
        return SendStart::Failed;
    }
    return SendStart::Started;
}

}  // namespace tavo
