#pragma once
// The steps that change the dictation bar's view and show or hide the bar. Each takes one
// lock at a time and emits, shows or sleeps only after releasing it; any thread.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "dictation/ptt_state.h"
#include "shell/app.h"

namespace tavo {

// Sends the stored view to the bar.
void push_hud_state(const App& app);
// Sends `ptt-picker` (whether the template picker is open) to the bar.
void emit_ptt_picker(const App& app, bool open);

// Shows the bar after a view change. A bar that was hidden first records the application in
// front and is placed for its current height.
void show_bar(const App& app, bool was_visible);

void show_dictation_card(const App& app, const CardSpec& spec);
// The same card step with more fields set by `more` under the view lock (it may only change
// fields: no waits, emits or other locks).
void show_card_with(const App& app, const CardSpec& spec, const std::function<void(HudState&)>& more);
void confirm_dictation_discard(const App& app);
void show_ready_bar(const App& app);
void hide_bar(const App& app);

// The idle ready bar belongs on screen: the account has dictation, the key does not serve
// visits, the user did not hide the bar and the main window is not in front.
bool bar_wanted(const App& app);
// The ready bar when it is wanted and no dictation runs; hidden otherwise.
void refresh_bar(const App& app);
// After `delay`, refreshes the bar unless another card came or a dictation started meanwhile.
void revert_bar_later(const App& app, std::chrono::milliseconds delay);

// Remembers the visit of the last saved report (or none) for the bar's open button and the
// tray's item.
void set_openable_report(const App& app, std::optional<std::string> visit);

}  // namespace tavo
