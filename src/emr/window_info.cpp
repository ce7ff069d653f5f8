#include "emr/window_info.h"

#include <algorithm>

#include "emr/app_names.h"

namespace tavo {
namespace {

// Owner chains are short; the bound only guards against a cycle of transient hints.
constexpr int max_owner_depth = 32;

// The top of the window's chain of transient owners (the window itself when it has none).
platform::WindowId root_owner(platform::Windows& windows, platform::WindowId window) {
    for (int depth = 0; depth < max_owner_depth; ++depth) {
        auto owner = windows.transient_owner(window);
        if (!owner || *owner == 0 || *owner == window) break;
        window = *owner;
    }
    return window;
}

}  // namespace

std::optional<WindowInfo> read_window_info(const App& app, platform::WindowId hwnd) {
    auto attributes = app.desk().windows().window_attributes(hwnd);
    if (!attributes || attributes->pid == 0 || !attributes->visible || attributes->minimised ||
        attributes->cloaked || !attributes->rect)
        return std::nullopt;
    WindowInfo info;
    info.exe = process_image_path(app, attributes->pid).value_or("");
    info.rect = *attributes->rect;
    info.hwnd = hwnd;
    info.pid = attributes->pid;
    info.topmost = attributes->topmost;
    info.tool_window = attributes->tool_window;
    info.shell = attributes->shell;
    info.titled = !attributes->title.empty();
    return info;
}

std::optional<std::uint32_t> foreground_process_id(const App& app) {
    auto& windows = app.desk().windows();
    auto front = windows.foreground_window();
    if (!front || *front == 0) return std::nullopt;
    auto attributes = windows.window_attributes(*front);
    if (!attributes || attributes->pid == 0) return std::nullopt;
    return attributes->pid;
}

bool is_foreground_window(const App& app, platform::WindowId hwnd) {
    auto& windows = app.desk().windows();
    auto front = windows.foreground_window();
    if (!front || *front == 0) return false;
    if (*front == hwnd) return true;
    return root_owner(windows, *front) == hwnd;
}

std::optional<WindowRect> visible_window_rect(const App& app, platform::WindowId hwnd) {
    auto attributes = app.desk().windows().window_attributes(hwnd);
    if (!attributes || !attributes->visible) return std::nullopt;
    return attributes->rect;
}

std::optional<WindowRect> window_rect(const App& app, platform::WindowId hwnd) {
    auto attributes = app.desk().windows().window_attributes(hwnd);
    if (!attributes) return std::nullopt;
    return attributes->rect;
}

bool force_foreground(const App& app, platform::WindowId hwnd) {
    if (is_foreground_window(app, hwnd)) return true;
    app.desk().windows().bring_to_front(hwnd);
    return is_foreground_window(app, hwnd);
}

std::vector<std::uint32_t> collect_process_windows(const App& app) {
    auto& windows = app.desk().windows();
    std::vector<std::uint32_t> pids;
    for (platform::WindowId window : windows.top_level_windows()) {
        auto attributes = windows.window_attributes(window);
        if (!attributes || attributes->pid == 0) continue;
        if (std::find(pids.begin(), pids.end(), attributes->pid) == pids.end()) pids.push_back(attributes->pid);
    }
    return pids;
}

}  // namespace tavo
