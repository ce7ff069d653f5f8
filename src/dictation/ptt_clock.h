#pragma once
// The two clocks of dictation: the PttState's monotonic milliseconds for key timing, and the
// wall clock that the bar page counts its timer from.
#include <chrono>
#include <cstdint>

#include "dictation/ptt_state.h"

namespace tavo {

// Whole milliseconds since the record's clock base.
std::uint64_t ptt_clock_ms(const PttState& ptt, std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// Milliseconds since 1970 on the real-time clock; 0 for a clock set before 1970.
std::uint64_t now_unix_ms();

}  // namespace tavo
