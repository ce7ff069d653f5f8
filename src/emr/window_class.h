#pragma once
// Top-level windows of other applications as the EMR window choice sees them, and their classes.
#include <cstdint>
#include <string>
#include <string_view>

#include "emr/window_rect.h"
#include "platform/windows.h"

namespace tavo {

// One visible top-level window.
struct WindowInfo {
    std::string exe;  // the executable's name without extension; empty when unreadable
    WindowRect rect;
    platform::WindowId hwnd = 0;
    std::uint32_t pid = 0;
    bool topmost = false;
    bool tool_window = false;
    bool shell = false;
    bool titled = false;
    bool operator==(const WindowInfo&) const = default;
};

// The class codes appear in the log; they are not the order of the checks.
enum class WindowClass : std::uint8_t {
    Tavo = 0,
    AlwaysOnTop = 1,
    ToolWindow = 2,
    Shell = 3,
    Untitled = 4,
    TooSmall = 5,
    RemoteOrMeeting = 6,
    Usable = 255,
};

// Checks, in this order, and the first that applies wins: this program (its process, or an
// executable named like it), shell, tool window, always on top, remote or meeting tool,
// untitled, smaller than 200 x 150; otherwise usable.
WindowClass classify_window(const WindowInfo& window, std::uint32_t own_pid);
// The reason name of a class in the choice's description ("TAVO", "too small", "ok", ...).
std::string_view window_class_reason(WindowClass window_class);
// Whether the executable name belongs to a remote-control or meeting tool.
bool is_remote_or_meeting_tool(std::string_view exe);

}  // namespace tavo
