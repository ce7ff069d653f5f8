#include "emr/window_class.h"

#include <array>

#include "emr/ascii_text.h"

namespace tavo {
namespace {

// Parts of executable names of remote-control and meeting tools: the Windows names, then the
// Linux clients of the same kinds ("freerdp" covers xfreerdp, wlfreerdp and sdl-freerdp).
constexpr std::array<std::string_view, 26> remote_and_meeting_names = {
    "ultraviewer", "teamviewer", "tv_w32",  "tv_x64",   "anydesk",           "rustdesk",
    "remoting_desktop", "remote desktop", "screenconnect", "splashtop", "strwinclt", "logmein",
    "parsec",      "vnc",        "zoom",    "teams",    "webex",
    "remmina",     "freerdp",    "krdc",    "rdesktop", "vinagre",           "gnome-connections",
    "x2goclient",  "nxplayer",   "krfb",
};

bool is_own(const WindowInfo& window, std::uint32_t own_pid) {
    return window.pid == own_pid || ascii_iequal(window.exe, "tavo-desktop") ||
           window.exe.starts_with("TAVO Desktop");
}

}  // namespace

bool is_remote_or_meeting_tool(std::string_view exe) {
    const std::string lower = ascii_lower(exe);
    for (std::string_view name : remote_and_meeting_names) {
        if (lower.find(name) != std::string::npos) return true;
    }
    return false;
}

WindowClass classify_window(const WindowInfo& window, std::uint32_t own_pid) {
    if (is_own(window, own_pid)) return WindowClass::Tavo;
    if (window.shell) return WindowClass::Shell;
    if (window.tool_window) return WindowClass::ToolWindow;
    if (window.topmost) return WindowClass::AlwaysOnTop;
    if (is_remote_or_meeting_tool(window.exe)) return WindowClass::RemoteOrMeeting;
    if (!window.titled) return WindowClass::Untitled;
    if (window.rect.width < 200 || window.rect.height < 150) return WindowClass::TooSmall;
    return WindowClass::Usable;
}

std::string_view window_class_reason(WindowClass window_class) {
    switch (window_class) {
        case WindowClass::Tavo: return "TAVO";
        case WindowClass::Shell: return "shell";
        case WindowClass::ToolWindow: return "tool window";
        case WindowClass::AlwaysOnTop: return "always on top";
        case WindowClass::RemoteOrMeeting: return "remote or meeting tool";
        case WindowClass::Untitled: return "untitled";
        case WindowClass::TooSmall: return "too small";
        case WindowClass::Usable: return "ok";
    }
    return "ok";
}

}  // namespace tavo
