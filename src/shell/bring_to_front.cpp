/*
 * Raises a window from any thread with one main-thread task, which carries its own copy of the
 * label in case the wait ends first.
 */
#include "shell/bring_to_front.h"

namespace tavo {

void bring_to_front(const App& app, const std::string& label) {
    platform::Framework* fw = app.framework;
    (void)platform::run_on_main_and_wait(*fw, window_op_deadline, [fw, label] {
        auto& ops = fw->window_ops();
        (void)ops.unminimize(label);
        (void)ops.show(label);
        (void)ops.focus(label);
    });
}

}  // namespace tavo
