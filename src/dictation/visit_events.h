#pragma once
// The engine's visit events ("visitSetup", "visitState", "visitError", "visitNote", ...).
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/app.h"

namespace tavo {

// One visit event after its arrival was noted, handed to visit recording.
void handle_visit_event(const App& app, std::string_view type, bool has_id, std::uint64_t id,
                        const nlohmann::json& event);

}  // namespace tavo
