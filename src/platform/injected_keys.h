#pragma once
// The key events this program injects itself, so the key watch can tell them from the user's:
// the watch sees simulated input too, and a Ctrl+C sent while the dictation key is held would
// otherwise come back as another key and cancel the dictation.
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>

namespace platform {

class InjectedKeys {
public:
    using Time = std::chrono::steady_clock::time_point;
    // An injected event that has not come back within this long is forgotten.
    static constexpr std::chrono::seconds wait_limit{1};

    // Registers one event just before it is sent. Any thread.
    void expect(std::uint8_t keycode, bool down, Time now);
    // A raw key event the watch saw: true when it came from the simulated-input device and is
    // the oldest registered event of that key and direction still waiting, which is then taken.
    // The user's keys, and simulated ones nobody registered, are never dropped.
    bool take(std::uint8_t keycode, bool down, bool simulated, Time now);

private:
    struct Expected {
        std::uint8_t keycode;
        bool down;
        Time at;
    };
    void forget_old(Time now);

    std::mutex mutex_;
    std::deque<Expected> waiting_;
};

// The process's one record.
InjectedKeys& injected_keys();

}  // namespace platform
