// The program's own Ctrl+C while the dictation key is held, replayed as the raw key events the
// key watch sees: registered simulated events are dropped before the hook decides, so they
// never count as another key; the user's keys and unregistered simulated ones still do.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/injected_keys.h"
#include "settings/key_hook_machine.h"

using namespace std::chrono_literals;

namespace tavo {
namespace {

using platform::WatchedKey;
using Time = std::chrono::steady_clock::time_point;

constexpr std::uint8_t right_ctrl = 105;
constexpr std::uint8_t left_ctrl = 37;
constexpr std::uint8_t key_c = 54;

WatchedKey watched(std::uint8_t keycode) {
    switch (keycode) {
        case right_ctrl: return WatchedKey::RightCtrl;
        case left_ctrl: return WatchedKey::LeftCtrl;
        default: return WatchedKey::Other;
    }
}

struct Raw {
    std::uint8_t keycode;
    bool down;
    bool simulated;  // from the XTest device
    std::chrono::milliseconds at;
};

// Feeds raw events through the watch's filter into the hook; answers the key events it sent.
struct Watch {
    platform::InjectedKeys injected;
    KeyHookMachine machine;
    Time base = std::chrono::steady_clock::time_point{} + 100h;
    std::vector<PttKeyEvent> sent;

    Watch() { machine.set_hook_key(WatchedKey::RightCtrl); }

    void hold_dictation_key() {
        feed({right_ctrl, true, false, 0ms});
        auto out = machine.start_after_delay(1);
        sent.insert(sent.end(), out.events.begin(), out.events.end());
    }
    void feed(const Raw& raw) {
        if (injected.take(raw.keycode, raw.down, raw.simulated, base + raw.at)) return;
        auto out = machine.key(watched(raw.keycode), raw.down, base + raw.at, true);
        sent.insert(sent.end(), out.events.begin(), out.events.end());
    }
    // What the chord worker does: registers each key just before sending it.
    void send_own_chord(std::chrono::milliseconds at, bool come_back = true) {
        for (auto [code, down] : {std::pair{left_ctrl, true}, {key_c, true}, {key_c, false}, {left_ctrl, false}}) {
            injected.expect(code, down, base + at);
            if (come_back) feed({code, down, true, at + 2ms});
        }
    }
};

TEST(OwnChord, TheProgramsCtrlCIsNotAnotherKey) {
    Watch w;
    w.hold_dictation_key();
    ASSERT_EQ(w.sent, (std::vector<PttKeyEvent>{0}));
    w.send_own_chord(200ms);
    w.feed({right_ctrl, false, false, 1500ms});
    EXPECT_EQ(w.sent, (std::vector<PttKeyEvent>{0, 1})) << "no other-key event, so the dictation is not cancelled";
}

TEST(OwnChord, WithoutRegistrationTheSameEventsCancel) {
    Watch w;
    w.hold_dictation_key();
    for (auto [code, down] : {std::pair{left_ctrl, true}, {key_c, true}, {key_c, false}, {left_ctrl, false}})
        w.feed({code, down, true, 202ms});
    w.feed({right_ctrl, false, false, 1500ms});
    ASSERT_GE(w.sent.size(), 2u);
    EXPECT_EQ(w.sent[1], 2) << "this is the fault the registration prevents";
}

TEST(OwnChord, TheUsersKeysAndOtherSimulatedInputStillCount) {
    struct Row {
        const char* name;
        Raw key;
    };
    const std::vector<Row> rows = {
        {"the user's C on the real keyboard, while ours is waiting", {key_c, true, false, 205ms}},
        {"xdotool's C on the XTest device after ours came back", {key_c, true, true, 300ms}},
        {"a simulated C long after ours was lost", {key_c, true, true, 1500ms}},
    };
    for (const Row& row : rows) {
        Watch w;
        w.hold_dictation_key();
        const bool lost = row.key.at >= 1000ms;
        const bool user = !row.key.simulated;
        if (user) {
            // Ours registered but not back yet: the user's own key goes through regardless.
            w.injected.expect(key_c, true, w.base + 200ms);
        } else if (lost) {
            w.send_own_chord(200ms, false);  // none of it ever came back
        } else {
            w.send_own_chord(200ms);
        }
        w.feed(row.key);
        ASSERT_EQ(w.sent.size(), 2u) << row.name;
        EXPECT_EQ(w.sent[1], 2) << row.name;
    }
}

TEST(OwnChord, EachRegisteredEventIsDroppedOnce) {
    platform::InjectedKeys injected;
    const Time t = std::chrono::steady_clock::time_point{} + 1h;
    injected.expect(key_c, true, t);
    EXPECT_FALSE(injected.take(key_c, false, true, t)) << "the other direction";
    EXPECT_FALSE(injected.take(left_ctrl, true, true, t)) << "another key";
    EXPECT_TRUE(injected.take(key_c, true, true, t + 5ms));
    EXPECT_FALSE(injected.take(key_c, true, true, t + 6ms)) << "only once";
    injected.expect(key_c, true, t);
    EXPECT_FALSE(injected.take(key_c, true, true, t + 1001ms)) << "forgotten after 1 s";
}

}  // namespace
}  // namespace tavo
