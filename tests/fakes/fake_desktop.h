/*
 * Puts a set of service fakes behind the platform::Desktop interface: code under test reaches them
 * through the virtual getters, while a test scripts and inspects the same objects through the
 * public members, so both sides share one state.
 */
#pragma once
// A scripted desktop that records what it was asked.
#include "fakes/fake_accessibility_tree.h"
#include "fakes/fake_capture.h"
#include "fakes/fake_clipboard.h"
#include "fakes/fake_hotkeys.h"
#include "fakes/fake_input.h"
#include "fakes/fake_playback_audio.h"
#include "fakes/fake_process_list.h"
#include "fakes/fake_windows.h"
#include "platform/desktop.h"

namespace fakes {

class FakeAccessibility : public platform::Accessibility {
public:
    // The call is counted even when `enabled` is false, so a test can tell a failed request from
    // one not made.
    bool ensure_enabled() override {
        ++enable_calls;
        return enabled;
    }
    bool enabled = true;
    int enable_calls = 0;
};

class FakeDesktop : public platform::Desktop {
public:
    platform::Accessibility& accessibility() override { return a11y; }
    platform::Windows& windows() override { return wins; }
    platform::Processes& processes() override { return procs; }
    platform::AccessibilityTree& accessibility_tree() override { return tree; }
    platform::Clipboard& clipboard() override { return clip; }
    platform::Input& input() override { return keys; }
    platform::KeyWatch& key_watch() override { return watch; }
    platform::ProcessList& process_list() override { return process_ids; }
    platform::Capture& capture() override { return shots; }
    platform::PlaybackAudio& playback_audio() override { return playback; }
    // The fakes are held by value, so a reference from a getter is good only while the desktop
    // lives.
    FakeAccessibility a11y;
    FakeWindows wins;
    FakeProcesses procs;
    FakeAccessibilityTree tree;
    FakeClipboard clip;
    FakeInput keys;
    FakeKeyWatch watch;
    FakeProcessList process_ids;
    FakeCapture shots;
    FakePlaybackAudio playback;
};

}  // namespace fakes
