#pragma once
// The decisions of the dictation key hook, fed with key events and their times: when a press
// of the hook key starts dictation (held 120 ms with no chord and no other key, or released
// before that), when it counts another key, and when a Space press pauses instead of typing.
// Not thread-safe: the hook serialises every call under one lock.
#include <bitset>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/key_watch.h"
#include "shell/process_values.h"

namespace tavo {

inline constexpr std::chrono::milliseconds ptt_start_delay{120};
// A Space in a press that began while not recording pauses only after this long.
inline constexpr std::chrono::milliseconds ptt_held_long{300};

class KeyHookMachine {
public:
    using Time = std::chrono::steady_clock::time_point;

    struct Output {
        std::vector<PttKeyEvent> events;        // to the key-event sink, in order
        std::optional<std::uint64_t> start_in;  // run start_after_delay with this press generation after 120 ms
        bool swallow = false;                   // keep the Space from the focused application
    };

    // Chooses the hook key (none lets every key pass) and forgets the held press.
    void set_hook_key(std::optional<platform::WatchedKey> key);
    std::optional<platform::WatchedKey> hook_key() const { return hook_; }

    // The keys down when the watch began.
    void seed(std::span<const platform::WatchedKey> down);

    // A key went down or up; `recording` is whether dictation records now. A Space here
    // cannot be kept from the application, so it never pauses.
    Output key(platform::WatchedKey key, bool down, Time now, bool recording);
    // A Space press that can be kept from the application.
    Output held_space(Time now, bool recording);
    // The start delay of press `generation` has run out.
    Output start_after_delay(std::uint64_t generation);

    // Whether a Space press might pause now: the hook key is held without a chord or another key.
    bool space_hold_wanted() const;

private:
    void press(bool chord, Time now, bool recording, Output& out);
    void release(Output& out);
    void space_down(Time now, bool recording, bool can_swallow, Output& out);
    void other_key(Output& out);
    bool chord_held() const;

    std::optional<platform::WatchedKey> hook_;
    std::bitset<16> down_;  // by WatchedKey, Other excluded
    bool key_down_ = false;
    bool recording_at_press_ = false;
    bool space_held_ = false;
    std::optional<Time> press_time_;
    // The held press.
    std::uint64_t generation_ = 0;
    bool pressed_ = false;
    bool other_key_ = false;
    bool start_sent_ = false;
};

}  // namespace tavo
