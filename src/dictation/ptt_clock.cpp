/*
 * Gives monotonic time since the record's base and real time since 1970, both cut to whole
 * milliseconds.
 */
#include "dictation/ptt_clock.h"

#include <time.h>

namespace tavo {

std::uint64_t ptt_clock_ms(const PttState& ptt, std::chrono::steady_clock::time_point now) {
    // An earlier time would wrap to a huge unsigned number, so it counts as 0.
    if (now <= ptt.clock_base) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - ptt.clock_base).count());
}

std::uint64_t now_unix_ms() {
    timespec ts{};
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0) return 0;
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

}  // namespace tavo
