#pragma once
// Top-level windows from the window manager's EWMH properties, on an X connection of our own.
#include <memory>
#include <mutex>

#include "platform/framework.h"
#include "platform/windows.h"

namespace platform::x11 {

class EwmhWindows final : public Windows {
public:
    // Without a framework the foreground cannot be watched (there is no main thread to call).
    explicit EwmhWindows(Framework* framework);
    ~EwmhWindows() override;
    EwmhWindows(const EwmhWindows&) = delete;
    EwmhWindows& operator=(const EwmhWindows&) = delete;

    std::vector<WindowId> top_level_windows() override;
    std::optional<WindowAttributes> window_attributes(WindowId window) override;
    std::optional<WindowId> transient_owner(WindowId window) override;
    std::optional<WindowId> foreground_window() override;
    void bring_to_front(WindowId window) override;
    bool watch_foreground(std::function<void(WindowId)> on_change) override;

    struct Connection;
    struct Watch;

private:
    // The connection, opened on first use; null when there is no display.
    Connection* connection();

    Framework* framework_;
    std::mutex open_mutex_;
    bool open_tried_ = false;
    std::unique_ptr<Connection> connection_;
    // Activation reads the connection's events; one at a time.
    std::mutex activate_mutex_;
    std::shared_ptr<Watch> watch_;
};

}  // namespace platform::x11
