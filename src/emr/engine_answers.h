#pragma once
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/app.h"

namespace tavo {

// The body of `emr_event` {event}: the page engine's answer to a Send to EMR request, handed
// to the thread waiting under its id. Only `main` may answer.
void emr_event_command(const App& app, std::string_view label, const nlohmann::json& event);

}  // namespace tavo
