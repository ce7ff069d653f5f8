#pragma once
// The engine's visit events: the set-up data of the Visit bar, the visit's phases, its errors
// and its note. Record changes are bound to the event's id; the cards follow the phase.
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/app.h"

namespace tavo {

void on_visit_event(const App& app, std::string_view type, std::optional<std::uint64_t> id,
                    const nlohmann::json& event);

}  // namespace tavo
