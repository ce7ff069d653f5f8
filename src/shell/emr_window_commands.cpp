/*
 * Clears the approved EMR application and logs it; the change command then asks for a window at
 * once, while the forget command only sets a status.
 */
#include "shell/emr_window_commands.h"

#include "emr/approval.h"
#include "emr/review_window.h"
#include "shell/diag_log.h"
#include "shell/status_line.h"

namespace tavo {

void change_emr_window(const App& app) {
    approve_emr_app(app, std::nullopt);
    diag_log("emr: approved app cleared (change)");
    ask_emr_window(app);
}

void forget_emr_window(const App& app) {
    approve_emr_app(app, std::nullopt);
    diag_log("emr: approved app forgotten");
    set_status(app, "EMR window forgotten · the next send asks again", true);
}

}  // namespace tavo
