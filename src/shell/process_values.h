#pragma once
// The process-wide values that are set once and read from any thread.
#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/once_cell.h"

namespace tavo {

using Instant = std::chrono::steady_clock::time_point;

// The instant taken first thing at a normal start.
platform::OnceCell<Instant>& start_instant();
void record_start_instant();
// Whole milliseconds since start_instant, rounded down; 0 while it is unset.
std::uint64_t elapsed_ms();

// One push-to-talk key event byte: 0 start, 1 release, 2 another key during a started hold,
// 3 Space for pause or resume.
using PttKeyEvent = std::uint8_t;
using KeyEventSink = std::function<void(PttKeyEvent)>;
platform::OnceCell<KeyEventSink>& key_event_sink();
// Hands a key event to the sink; dropped while no sink is set.
void send_key_event(PttKeyEvent event);

}  // namespace tavo
