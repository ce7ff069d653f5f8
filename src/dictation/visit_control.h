#pragma once
// Starting and stopping a visit: the commands to the engine, the cards, the no-engine
// watchdog, the return to the set-up bar after a note, and the note's hand-over records.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "shell/app.h"

namespace tavo {

inline constexpr std::chrono::milliseconds visit_engine_wait{6000};
inline constexpr std::chrono::milliseconds visit_setup_return{5000};

// Starts visit `id` (the caller made it starting); `carry_from` hands the running dictation
// of that session id over to the visit.
void visit_start(const App& app, std::uint64_t id, std::optional<std::uint64_t> carry_from);
// Stops visit `id` (the caller made it saving).
void visit_stop(const App& app, std::uint64_t id);

// After the engine did not answer within visit_engine_wait: when no visit event came since the
// start and visit `id` is still starting, the visit ends with the "no-engine" card.
void visit_engine_watchdog(const App& app, std::uint64_t id);

// After `delay`, the set-up bar, unless another card came (the bar generation moved on) or a
// visit is starting, recording or saving by then.
void visit_hud_timer(const App& app, std::chrono::milliseconds delay, std::uint64_t generation);

// The visit whose note the next Send to EMR run fetches, or none.
void set_send_visit(const App& app, std::optional<std::string> visit_id);

// The bar's close of the Visit bar: nothing while a visit is starting, recording or saving.
void close_visit_bar(const App& app);
// The bar gives the keyboard back and its template picker closes.
void close_dictation_box(const App& app);

// The process in front when it is another program's.
std::optional<std::uint32_t> foreign_foreground_pid(const App& app);

}  // namespace tavo
