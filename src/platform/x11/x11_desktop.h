#pragma once
#include <memory>

#include "platform/desktop.h"
#include "platform/framework.h"
#include "platform/x11/atspi_tree.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/ewmh_windows.h"
#include "platform/x11/proc_processes.h"

namespace platform::x11 {

class AtspiAccessibility final : public Accessibility {
public:
    bool ensure_enabled() override;
};

class X11Desktop final : public Desktop {
public:
    // Without a framework (the command-line check) nothing is delivered to a main thread.
    // The clipboard comes from the framework's side (it needs the application object); without
    // one, nothing can be read or written.
    explicit X11Desktop(Framework* framework = nullptr, std::unique_ptr<Clipboard> clipboard = nullptr)
        : windows_(framework), tree_(framework, windows_, processes_), clipboard_(std::move(clipboard)) {}

    Accessibility& accessibility() override { return accessibility_; }
    Windows& windows() override { return windows_; }
    Processes& processes() override { return processes_; }
    AccessibilityTree& accessibility_tree() override { return tree_; }
    Clipboard& clipboard() override { return clipboard_ ? *clipboard_ : detached_clipboard_; }
    Input& input() override { return input_; }
    KeyWatch& key_watch() override;        // x11_key_watch.cpp
    ProcessList& process_list() override;  // proc_process_list.cpp
    Capture& capture() override;           // x11_capture.cpp
    PlaybackAudio& playback_audio() override;  // pulse_playback.cpp

private:
    AtspiAccessibility accessibility_;
    EwmhWindows windows_;
    ProcProcesses processes_;
    AtspiTree tree_;
    std::unique_ptr<Clipboard> clipboard_;
    DetachedClipboard detached_clipboard_;
    X11Input input_;
};

}  // namespace platform::x11
