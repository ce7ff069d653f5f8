#pragma once
// The delayed check that turns the table of refused hotkeys into the notice, and keeps the
// tray menu, the tooltip and the dictation bar's card in step with it.
#include <chrono>
#include <cstdint>

#include "shell/app.h"

namespace tavo {

inline constexpr std::chrono::milliseconds hotkey_check_delay{2500};
inline constexpr std::chrono::milliseconds hotkey_retry_check_delay{300};
inline constexpr std::chrono::milliseconds hotkey_card_time{20000};
inline constexpr std::chrono::milliseconds hotkey_recovery_card_time{3000};

// Starts a check; `asked` when the user chose Retry. Every check supersedes the ones started
// before it. Any thread; returns at once.
void start_hotkey_check(const App& app, bool asked);

// The check itself, once its delay has passed: acts only while `generation` is the newest.
void check_hotkeys(const App& app, bool asked, std::uint64_t generation);

// True while the dictation bar must not be taken over: a dictation runs, the bar shows one
// of its working phases, or its visit view is locked.
bool dictation_busy(const App& app);

}  // namespace tavo
