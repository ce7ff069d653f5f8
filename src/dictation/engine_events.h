#pragma once
#include <nlohmann/json.hpp>

#include "shell/app.h"

namespace tavo {

// One event the page engine reports through `ptt_event` (only events from `main` reach it).
void handle_ptt_event_message(const App& app, const nlohmann::json& event);

}  // namespace tavo
