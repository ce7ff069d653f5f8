#pragma once
// The watch behind "Click your EMR chart now…": for 30 s it looks at the window in front, at
// once and then every 250 ms, and starts Send to EMR for the first usable window of another
// program; when the time is up the card asks again which window is the EMR.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "emr/send_to_emr.h"
#include "platform/windows.h"
#include "shell/app.h"

namespace tavo {

inline constexpr std::chrono::seconds choose_watch_span{30};
inline constexpr std::chrono::milliseconds choose_watch_poll{250};

// Starts the watch of the given generation on a thread of its own. `declined` is a window
// that does not count (none: every usable window counts).
void start_choose_window_watch(const App& app, std::uint64_t generation, std::optional<platform::WindowId> declined);

// The watch's body. It stops without acting as soon as a newer watch began or the card left
// the phase "choosing". Only a trigger that finds a run going keeps it polling.
void choose_window_watch(const App& app, std::uint64_t generation, std::optional<platform::WindowId> declined);

// What the watch reaches outside the review window, for tests: the start of a run and the
// thread it runs on. Empty members keep the program's own.
struct ChooseWatchHooks {
    std::function<SendStart(const App&, bool usable, std::uint32_t pid)> start;
    std::function<void(std::function<void()> body)> spawn;
};
void set_choose_watch_hooks(ChooseWatchHooks hooks);

}  // namespace tavo
