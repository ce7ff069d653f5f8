#pragma once
// The watch on a silent page engine after a dictation start.
#include <chrono>
#include <cstdint>

#include "shell/app.h"

namespace tavo {

inline constexpr std::chrono::seconds engine_answer_wait{5};

// 5 s after a start command reached the engine: when no engine event of any kind came since
// the start and session `id` is still recording or writing, it becomes idle and the
// "no-engine" card shows. A newer session, or any event (an error too), leaves it alone.
void dictation_engine_watchdog(const App& app, std::uint64_t id);

// The check itself, at the end of the wait.
void engine_watchdog_check(const App& app, std::uint64_t id);

}  // namespace tavo
