#include "shell/foreground_trigger.h"

#include "emr/foreground_hook.h"
#include "emr/window_info.h"

namespace tavo {

ForegroundReport foreground_at_trigger(const App& app) {
    const std::uint32_t own = app.desk().processes().own_process_id();
    // One look at the foreground window, so the process and the description belong together.
    auto& windows = app.desk().windows();
    auto front = windows.foreground_window();
    if (!front || *front == 0) return {};
    auto attributes = windows.window_attributes(*front);
    if (!attributes || attributes->pid == 0 || attributes->pid == own) return {};
    const std::uint32_t pid = attributes->pid;

    auto info = read_window_info(app, *front);
    if (!info || classify_window(*info, own) != WindowClass::Usable) return {false, pid};
    last_foreign_foreground().exchange(pid);
    return {true, pid};
}

}  // namespace tavo
