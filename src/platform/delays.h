#pragma once
// One-shot delays: each body runs once, after its delay, on a detached thread of its own;
// callers guard what it does with a generation counter. The threads share one gate with
// quitting: after stop_delays no body starts, and stop_delays waits for the ones already
// running, so no delay acts on windows and records that are being torn down.
#include <chrono>
#include <functional>
#include <string>

namespace platform {

// False when the thread could not be started or delays have stopped.
bool run_after(std::chrono::milliseconds delay, std::function<void()> body, std::string thread_name = {});

// Runs `body` on the calling thread unless delays have stopped, and makes stop_delays wait
// for it: for workers that act on the program after a long wait of their own.
bool run_unless_stopped(const std::function<void()>& body);

// For quitting; callable from any thread, also from inside a body.
void stop_delays();

// Tests: from now on, new delays wait for advance_delays instead of the clock, and delays
// stopped by an earlier test run again.
void use_manual_delay_clock();
// Moves the manual clock on and returns once every delay that came due has run; `pump`
// runs now and then meanwhile (e.g. the fake main thread's queue).
void advance_delays(std::chrono::milliseconds by, const std::function<void()>& pump = {});

}  // namespace platform
