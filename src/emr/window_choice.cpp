#include "emr/window_choice.h"

#include <fmt/format.h>

#include <optional>

#include "emr/foreground_hook.h"
#include "emr/window_info.h"

namespace tavo {
namespace {

// The description names only the top windows; the choice sees them all.
constexpr std::size_t described_windows = 12;

std::string describe(const std::vector<WindowInfo>& windows, std::uint32_t own_pid, const WindowInfo* chosen) {
    std::string list;
    for (std::size_t i = 0; i < windows.size() && i < described_windows; ++i) {
        const WindowInfo& window = windows[i];
        if (i > 0) list += ", ";
        list += fmt::format("{} [{}]{}", window.exe, window_class_reason(classify_window(window, own_pid)),
                            chosen && chosen->hwnd == window.hwnd ? " <- chosen" : "");
    }
    return fmt::format("chosen: {}; windows: {}", chosen ? chosen->exe : std::string("none"), list);
}

}  // namespace

EmrWindowChoice choose_among(const std::vector<WindowInfo>& windows, bool trigger_known, std::uint32_t trigger_pid,
                             std::uint32_t last_foreign, std::uint32_t own_pid) {
    std::vector<std::uint32_t> candidates;
    if (trigger_known) candidates.push_back(trigger_pid);
    if (last_foreign > 0) candidates.push_back(last_foreign);

    const WindowInfo* chosen = nullptr;
    for (std::uint32_t candidate : candidates) {
        if (candidate == own_pid) continue;
        for (const WindowInfo& window : windows) {
            if (window.pid == candidate && classify_window(window, own_pid) == WindowClass::Usable) {
                chosen = &window;
                break;
            }
        }
        if (chosen) break;
    }

    EmrWindowChoice choice;
    choice.description = describe(windows, own_pid, chosen);
    if (chosen) {
        choice.found = true;
        choice.rect = chosen->rect;
        choice.hwnd = chosen->hwnd;
        choice.pid = chosen->pid;
    }
    return choice;
}

EmrWindowChoice choose_emr_window(const App& app, bool trigger_known, std::uint32_t trigger_pid,
                                  std::uint32_t own_pid) {
    std::vector<WindowInfo> windows;
    for (platform::WindowId window : app.desk().windows().top_level_windows()) {
        if (auto info = read_window_info(app, window)) windows.push_back(std::move(*info));
    }
    return choose_among(windows, trigger_known, trigger_pid, last_foreign_foreground().load(), own_pid);
}

}  // namespace tavo
