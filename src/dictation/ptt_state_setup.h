#pragma once
// The dictation record as start-up registers it: empty, its clock base taken now, and the
// parts that follow the settings (the key session's mode, the bar view's kind) already set
// from the settings read at start, since the apply step only writes them when they change.
#include <chrono>
#include <memory>

#include "dictation/ptt_state.h"
#include "settings/settings.h"

namespace tavo {

std::unique_ptr<PttState> make_ptt_state(const Settings& settings,
                                         std::chrono::steady_clock::time_point base = std::chrono::steady_clock::now());

// "clinical" or "radiology", as the bar view names the kind.
std::string hud_kind_text(DictationKind kind);

}  // namespace tavo
