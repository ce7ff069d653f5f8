#pragma once
// Putting one card on the dictation bar: a new bar generation, the card's texts and actions
// with the fields a card sets itself, the view pushed and the bar shown.
#include <functional>

#include "dictation/ptt_state.h"
#include "shell/app.h"

namespace tavo {

// startedAt is cleared before `more` runs (under the view lock: it may only change fields).
void show_bar_card(const App& app, const CardSpec& spec, const std::function<void(HudState&)>& more = {});

}  // namespace tavo
