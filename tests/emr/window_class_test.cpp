#include <gtest/gtest.h>

#include <string>

#include "emr/window_class.h"

namespace {

using tavo::WindowClass;
using tavo::WindowInfo;

constexpr std::uint32_t own_pid = 100;

WindowInfo usable_window() {
    WindowInfo window;
    window.exe = "emr";
    window.rect = {0, 0, 1024, 768};
    window.hwnd = 7;
    window.pid = 200;
    window.titled = true;
    return window;
}

struct ClassCase {
    const char* name;
    void (*change)(WindowInfo&);
    WindowClass expected;
};

const ClassCase class_cases[] = {
    {"plain window", [](WindowInfo&) {}, WindowClass::Usable},
    {"own process", [](WindowInfo& w) { w.pid = own_pid; }, WindowClass::Tavo},
    {"another copy by name", [](WindowInfo& w) { w.exe = "TAVO-Desktop"; }, WindowClass::Tavo},
    {"a renamed copy", [](WindowInfo& w) { w.exe = "TAVO Desktop (2)"; }, WindowClass::Tavo},
    {"prefix in other case is not a copy", [](WindowInfo& w) { w.exe = "tavo desktop"; }, WindowClass::Usable},
    {"own process wins over shell", [](WindowInfo& w) { w.pid = own_pid; w.shell = true; }, WindowClass::Tavo},
    {"shell before tool window", [](WindowInfo& w) { w.shell = true; w.tool_window = true; }, WindowClass::Shell},
    {"tool window before topmost", [](WindowInfo& w) { w.tool_window = true; w.topmost = true; },
     WindowClass::ToolWindow},
    {"topmost before remote tool", [](WindowInfo& w) { w.topmost = true; w.exe = "zoom"; }, WindowClass::AlwaysOnTop},
    {"Zoom in capitals", [](WindowInfo& w) { w.exe = "Zoom"; }, WindowClass::RemoteOrMeeting},
    {"ms-teams", [](WindowInfo& w) { w.exe = "ms-teams"; }, WindowClass::RemoteOrMeeting},
    {"TeamViewer_Desktop", [](WindowInfo& w) { w.exe = "TeamViewer_Desktop"; }, WindowClass::RemoteOrMeeting},
    {"remmina", [](WindowInfo& w) { w.exe = "remmina"; }, WindowClass::RemoteOrMeeting},
    {"xfreerdp", [](WindowInfo& w) { w.exe = "xfreerdp"; }, WindowClass::RemoteOrMeeting},
    {"krdc", [](WindowInfo& w) { w.exe = "krdc"; }, WindowClass::RemoteOrMeeting},
    {"vncviewer", [](WindowInfo& w) { w.exe = "xtightvncviewer"; }, WindowClass::RemoteOrMeeting},
    {"remote tool before untitled", [](WindowInfo& w) { w.exe = "anydesk"; w.titled = false; },
     WindowClass::RemoteOrMeeting},
    {"untitled before too small", [](WindowInfo& w) { w.titled = false; w.rect = {0, 0, 10, 10}; },
     WindowClass::Untitled},
    {"browser of 180 x 600", [](WindowInfo& w) { w.rect = {0, 0, 180, 600}; }, WindowClass::TooSmall},
    {"200 x 150 is enough", [](WindowInfo& w) { w.rect = {0, 0, 200, 150}; }, WindowClass::Usable},
    {"199 wide", [](WindowInfo& w) { w.rect = {0, 0, 199.5, 150}; }, WindowClass::TooSmall},
    {"149 high", [](WindowInfo& w) { w.rect = {0, 0, 200, 149}; }, WindowClass::TooSmall},
};

TEST(ClassifyWindow, FirstMatchingClassWins) {
    for (const auto& c : class_cases) {
        WindowInfo window = usable_window();
        c.change(window);
        EXPECT_EQ(tavo::classify_window(window, own_pid), c.expected) << c.name;
    }
}

TEST(ClassifyWindow, ReasonNamesOfEveryClass) {
    const std::pair<WindowClass, std::string> names[] = {
        {WindowClass::Tavo, "TAVO"},
        {WindowClass::Shell, "shell"},
        {WindowClass::ToolWindow, "tool window"},
        {WindowClass::AlwaysOnTop, "always on top"},
        {WindowClass::RemoteOrMeeting, "remote or meeting tool"},
        {WindowClass::Untitled, "untitled"},
        {WindowClass::TooSmall, "too small"},
        {WindowClass::Usable, "ok"},
    };
    for (const auto& [window_class, name] : names) EXPECT_EQ(tavo::window_class_reason(window_class), name);
}

}  // namespace
