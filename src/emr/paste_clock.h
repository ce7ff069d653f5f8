#pragma once
// The clock and the sleeps of the paste paths: the note's time to live, the wait for the
// hotkey's keys, the pause before Ctrl+V and the restore delay. Tests put in a clock of
// their own, so that those rules run without real waiting.
#include <chrono>

namespace tavo {

class PasteClock {
public:
    virtual ~PasteClock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

// The clock in use: the system's steady clock unless a test set another.
PasteClock& paste_clock();

// Replaces the clock for the whole process (nullptr: back to the system's). The clock must
// outlive every paste that runs with it.
void set_paste_clock(PasteClock* clock);

}  // namespace tavo
