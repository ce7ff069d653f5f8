/*
 * Holds the process-wide clock behind an atomic pointer, so one thread can swap it while others
 * fetch it; the pointer is not owned and is never null.
 */
#include "emr/review_clock.h"

#include <atomic>
#include <thread>

namespace tavo {
namespace {

class SystemClock final : public ReviewClock {
public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    void sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

SystemClock system_clock;
std::atomic<ReviewClock*> current{&system_clock};

}  // namespace

ReviewClock& review_clock() { return *current.load(); }

void set_review_clock(ReviewClock* clock) { current.store(clock ? clock : &system_clock); }

}  // namespace tavo
