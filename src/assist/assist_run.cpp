#include "assist/assist_run.h"

#include "shell/diag_log.h"

namespace tavo {

// No driver exists in this build: the pass ends at once, so the next start is not refused.
void assist_thread_main(App app, AssistRun run) {
    (void)run;
    diag_log("assist: driver not built");
    state<AssistState>(app).running.store(false);
}

}  // namespace tavo
