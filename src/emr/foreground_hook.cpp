#include "emr/foreground_hook.h"

#include "emr/window_info.h"

namespace tavo {

std::atomic<std::uint32_t>& last_foreign_foreground() {
    static std::atomic<std::uint32_t> pid{0};
    return pid;
}

bool foreground_hook(const App& app) {
    return app.desk().windows().watch_foreground(
        [app](platform::WindowId window) { foreground_hook_callback(app, window); });
}

void foreground_hook_callback(const App& app, platform::WindowId window) {
    auto info = read_window_info(app, window);
    if (!info) return;
    const std::uint32_t own = app.desk().processes().own_process_id();
    if (classify_window(*info, own) != WindowClass::Usable) return;
    if (info->pid == 0 || info->pid == own) return;
    last_foreign_foreground().exchange(info->pid);
}

}  // namespace tavo
