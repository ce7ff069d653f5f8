#pragma once
// A scripted desktop of top-level windows and processes.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace fakes {

struct FakeWindow {
    platform::WindowId id = 0;
    platform::WindowAttributes attributes;
    std::optional<platform::WindowId> owner;  // the window it is transient for
};

// A visible, titled, ordinary window of `pid` at x, y with the given size.
inline platform::WindowAttributes plain_window(std::uint32_t pid, std::string title, double width = 800,
                                               double height = 600, double x = 10, double y = 20) {
    platform::WindowAttributes attributes;
    attributes.pid = pid;
    attributes.title = std::move(title);
    attributes.rect = platform::ScreenRect{x, y, width, height};
    attributes.visible = true;
    return attributes;
}

class FakeWindows : public platform::Windows {
public:
    // Top of the stacking order first.
    std::vector<FakeWindow> windows;
    std::optional<platform::WindowId> foreground;
    // bring_to_front makes the window the foreground one (a window manager that obeys).
    bool activation_obeyed = true;
    std::vector<platform::WindowId> brought_to_front;
    bool refuse_watch = false;
    std::function<void(platform::WindowId)> watcher;
    int watch_calls = 0;

    FakeWindow& add(platform::WindowId id, platform::WindowAttributes attributes,
                    std::optional<platform::WindowId> owner = std::nullopt) {
        windows.push_back({id, std::move(attributes), owner});
        return windows.back();
    }

    // Brings a window to the front as the user would, telling the watcher as the main thread would.
    void activate(platform::WindowId id) {
        foreground = id;
        if (watcher) watcher(id);
    }

    std::vector<platform::WindowId> top_level_windows() override {
        std::vector<platform::WindowId> ids;
        for (const auto& window : windows) ids.push_back(window.id);
        return ids;
    }
    std::optional<platform::WindowAttributes> window_attributes(platform::WindowId id) override {
        if (const FakeWindow* window = find(id)) return window->attributes;
        return std::nullopt;
    }
    std::optional<platform::WindowId> transient_owner(platform::WindowId id) override {
        if (const FakeWindow* window = find(id)) return window->owner;
        return std::nullopt;
    }
    std::optional<platform::WindowId> foreground_window() override { return foreground; }
    void bring_to_front(platform::WindowId id) override {
        brought_to_front.push_back(id);
        if (activation_obeyed && find(id)) foreground = id;
    }
    bool watch_foreground(std::function<void(platform::WindowId)> on_change) override {
        ++watch_calls;
        if (refuse_watch) return false;
        watcher = std::move(on_change);
        return true;
    }

private:
    const FakeWindow* find(platform::WindowId id) const {
        auto it = std::find_if(windows.begin(), windows.end(), [&](const FakeWindow& w) { return w.id == id; });
        return it == windows.end() ? nullptr : &*it;
    }
};

class FakeProcesses : public platform::Processes {
public:
    std::uint32_t own_pid = 4242;
    std::map<std::uint32_t, std::string> image_paths;

    std::uint32_t own_process_id() override { return own_pid; }
    std::optional<std::string> image_path(std::uint32_t pid) override {
        auto it = image_paths.find(pid);
        if (it == image_paths.end()) return std::nullopt;
        return it->second;
    }
};

}  // namespace fakes
