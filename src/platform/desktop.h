#pragma once
// What the operating system gives the subsystems: other applications' windows, input,
// the clipboard, window capture, the accessibility tree and playback audio. Grouped by
// capability so a test fakes only what it touches; src/platform/x11 implements it on
// X11, AT-SPI2 and PulseAudio, tests/fakes scripts it.
#include <expected>
#include <string>

#include "platform/accessibility_tree.h"
#include "platform/capture.h"
#include "platform/clipboard.h"
#include "platform/input.h"
#include "platform/key_watch.h"
#include "platform/playback_audio.h"
#include "platform/process_list.h"
#include "platform/windows.h"

namespace platform {

class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Turns the session's accessibility on when it is off, so other applications expose
    // their controls. Answers whether it is on afterwards.
    virtual bool ensure_enabled() = 0;
};

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual Accessibility& accessibility() = 0;
    virtual Windows& windows() = 0;
    virtual Processes& processes() = 0;
    virtual AccessibilityTree& accessibility_tree() = 0;
    virtual Clipboard& clipboard() = 0;
    virtual Input& input() = 0;
    virtual KeyWatch& key_watch() = 0;
    virtual ProcessList& process_list() = 0;
    virtual Capture& capture() = 0;
    virtual PlaybackAudio& playback_audio() = 0;
};

}  // namespace platform
