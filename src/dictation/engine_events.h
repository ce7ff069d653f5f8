#pragma once
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "shell/app.h"

namespace tavo {

// One event the page engine reports through `ptt_event` (only events from `main` reach it).
// Main thread. Fields of the wrong type count as absent; nothing is ever answered.
void handle_ptt_event_message(const App& app, const nlohmann::json& event);

// The event's `id`: a non-negative JSON integer that fits 64 bits, else none.
std::optional<std::uint64_t> ptt_event_id(const nlohmann::json& event);

}  // namespace tavo
