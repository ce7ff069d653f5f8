/*
 * Turns key-down and key-up events into push-to-talk events, with no thread, clock or timer of its
 * own. A press of the hook key opens a new generation and asks for a delay. Whichever comes first
 * of the delay's end, the release or a pausing Space sends the start, and start_sent_ keeps it
 * from being sent twice.
 */
#include "settings/key_hook_machine.h"

#include <array>

namespace tavo {
namespace {

using platform::WatchedKey;

// The index must stay below 16, the size of down_, because bitset's set and test throw beyond it.
constexpr std::size_t bit(WatchedKey key) { return static_cast<std::size_t>(key); }

// A hook key pressed while one of these is down is a chord and never starts dictation.
constexpr std::array chord_keys{WatchedKey::LeftShift, WatchedKey::RightShift, WatchedKey::LeftCtrl,
                                WatchedKey::RightCtrl, WatchedKey::LeftAlt,    WatchedKey::RightAlt,
                                WatchedKey::LeftWin,   WatchedKey::RightWin};

}  // namespace

void KeyHookMachine::set_hook_key(std::optional<WatchedKey> key) {
    hook_ = key;
    key_down_ = false;
    pressed_ = false;
    other_key_ = false;
    start_sent_ = false;
}

void KeyHookMachine::seed(std::span<const WatchedKey> down) {
    down_.reset();
    for (WatchedKey key : down)
        if (key != WatchedKey::Other) down_.set(bit(key));
}

bool KeyHookMachine::chord_held() const {
    // key() marks the hook key as down before it asks, so without the exclusion each press would
    // be its own chord.
    for (WatchedKey key : chord_keys)
        if (key != hook_ && down_.test(bit(key))) return true;
    return false;
}

bool KeyHookMachine::space_hold_wanted() const { return hook_ && key_down_ && pressed_ && !other_key_; }

KeyHookMachine::Output KeyHookMachine::key(WatchedKey key, bool down, Time now, bool recording) {
    Output out;
    // Tracked even without a hook key, so chords are judged correctly once one is chosen.
    if (key != WatchedKey::Other) down_.set(bit(key), down);
    if (!hook_) return out;
    if (key == *hook_) {
        if (down)
            press(chord_held(), now, recording, out);
        else
            release(out);
    } else if (key == WatchedKey::Space) {
        if (down)
            space_down(now, recording, false, out);
        else
            space_held_ = false;
    } else if (down) {
        other_key(out);
    }
    return out;
}

KeyHookMachine::Output KeyHookMachine::held_space(Time now, bool recording) {
    Output out;
    down_.set(bit(WatchedKey::Space));
    if (hook_) space_down(now, recording, true, out);
    return out;
}

void KeyHookMachine::press(bool chord, Time now, bool recording, Output& out) {
    if (key_down_) return;  // auto-repeat
    key_down_ = true;
    recording_at_press_ = recording;
    press_time_ = now;
    if (!pressed_) {
        // The new number makes the timer of an earlier press stale: press at 0 ms, release at 80,
        // press again at 100, and the timer due at 120 carries the old number and does nothing.
        ++generation_;
        pressed_ = true;
        other_key_ = chord;
        start_sent_ = false;
    }
    if (chord) return;
    out.start_in = generation_;
}

void KeyHookMachine::release(Output& out) {
    if (!key_down_) return;
    key_down_ = false;
    if (!pressed_) return;
    pressed_ = false;
    // A chord or a key before the start kept the start from being sent, so there is nothing to
    // end.
    if (other_key_) return;
    if (!start_sent_) {
        start_sent_ = true;
        out.events.push_back(0);  // a tap shorter than the delay: start and release together
    }
    out.events.push_back(1);
}

void KeyHookMachine::space_down(Time now, bool recording, bool can_swallow, Output& out) {
    if (space_held_) {
        out.swallow = can_swallow;  // a repeat of the Space that paused
        return;
    }
    if (!key_down_ || !pressed_ || other_key_) return;
    // For a press begun while not recording, with recording on by now, a Space after 200 ms counts
    // as another key and one after 350 ms pauses. A press begun while recording needs no minimum
    // time.
    const bool held_long = press_time_ && now - *press_time_ >= ptt_held_long;
    // Without a hold on Space the press goes through to the application, so it is a key like any other.
    if (!recording || (!recording_at_press_ && !held_long) || !can_swallow) {
        other_key(out);
        return;
    }
    space_held_ = true;
    if (!start_sent_) {
        start_sent_ = true;
        out.events.push_back(0);
    }
    out.events.push_back(3);
    out.swallow = true;
}

void KeyHookMachine::other_key(Output& out) {
    if (!pressed_ || other_key_) return;
    // After the start, each further key sends a 2 and the flag stays clear, so the release still
    // sends its 1. Before the start, the flag silences the whole press instead.
    if (start_sent_)
        out.events.push_back(2);
    else
        other_key_ = true;
}

KeyHookMachine::Output KeyHookMachine::start_after_delay(std::uint64_t generation) {
    Output out;
    if (generation != generation_ || !pressed_ || other_key_ || start_sent_) return out;
    start_sent_ = true;
    out.events.push_back(0);
    return out;
}

}  // namespace tavo
