#pragma once
// The clock and the sleeps of the review window: the age of the kept texts and the choose
// watch's deadline and polls. Tests put in a clock of their own, so no test waits 30 s.
#include <chrono>

namespace tavo {

class ReviewClock {
public:
    virtual ~ReviewClock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

// The clock in use: the system's steady clock unless a test set another.
ReviewClock& review_clock();

// Replaces the clock for the whole process (nullptr: back to the system's). The clock must
// outlive every watch that runs with it.
void set_review_clock(ReviewClock* clock);

}  // namespace tavo
