#pragma once
// The EMR Assist card `emr-assist`: opening it in run or learn mode, placing it, showing and
// hiding it, writing its view, and the stop request. Callable from any thread: window
// operations run on the main thread (inline there, posted from elsewhere), and a missing
// window makes them do nothing while the view is still kept and emitted.
#include <cstdint>
#include <functional>
#include <optional>

#include "assist/assist_placement.h"
#include "assist/assist_state.h"
#include "shell/app.h"

namespace tavo {

enum class AssistMode { Run, Learn };

// Shows the EMR Assist card in its flow-choice phase for `mode` and starts loading the flows
// on a thread of its own; returns at once. Main thread.
void open_assist_window(const App& app, AssistMode mode);

// Asks a running Assist run or learning pass to stop; nothing when none runs.
void request_assist_stop(const App& app);

// Puts the card at the bottom right of the work area of the monitor that holds the box's top
// centre, or of the primary monitor. Its size is not changed.
void place_assist_window(const App& app, const std::optional<ReferenceBox>& box);

// The one way the view changes: lock, change, copy, unlock, emit the copy. Returns the copy.
AssistView write_assist_view(const App& app, const std::function<void(AssistView&)>& change);

// A change made only while `opening` is still the newest opening of the card and the card is
// still choosing a flow: a loader that finishes late never writes over a pass that began
// meanwhile. Returns the emitted copy, or none when the change was not made.
std::optional<AssistView> write_assist_view_if_choosing(const App& app, std::uint64_t opening,
                                                        const std::function<void(AssistView&)>& change);

// Shows the card without taking the focus / hides it.
void show_assist_card(const App& app);
void hide_assist_card(const App& app);

}  // namespace tavo
