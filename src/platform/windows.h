#pragma once
// The desktop's top-level windows and processes, as the window manager and the system report
// them. Plain attributes only: what counts as usable is decided by the subsystems.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A top-level window; 0 names no window.
using WindowId = std::uint64_t;

// Screen pixels in root coordinates.
struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const ScreenRect&) const = default;
};

struct WindowAttributes {
    std::uint32_t pid = 0;  // the owning process, 0 when unknown
    std::string title;      // empty when the window has none
    std::string window_class;
    std::optional<ScreenRect> rect;  // the outer rectangle with the frame; none when unreadable
    bool visible = false;            // mapped and viewable
    bool minimised = false;
    bool cloaked = false;  // on another virtual desktop than the current one (and not on all)
    bool topmost = false;
    bool tool_window = false;  // utility, toolbar, menu or notification window
    bool shell = false;        // a dock or the desktop itself
    bool operator==(const WindowAttributes&) const = default;
};

class Windows {
public:
    virtual ~Windows() = default;
    // The managed top-level windows, top of the stacking order first; empty without a display.
    virtual std::vector<WindowId> top_level_windows() = 0;
    // None for a window that is gone or cannot be read.
    virtual std::optional<WindowAttributes> window_attributes(WindowId window) = 0;
    // The window this one is transient for (a dialog's owner), or none.
    virtual std::optional<WindowId> transient_owner(WindowId window) = 0;
    virtual std::optional<WindowId> foreground_window() = 0;
    // Asks the window manager to activate and raise the window, and waits briefly for it to act.
    virtual void bring_to_front(WindowId window) = 0;
    // From now on calls `on_change` on the main thread with each new foreground window (0 when
    // none). False when there is nothing to watch or no main thread to deliver to.
    virtual bool watch_foreground(std::function<void(WindowId)> on_change) = 0;
};

class Processes {
public:
    virtual ~Processes() = default;
    virtual std::uint32_t own_process_id() = 0;
    // The full path of the process's executable; none when it cannot be read.
    virtual std::optional<std::string> image_path(std::uint32_t pid) = 0;
};

}  // namespace platform
