#pragma once
// EMR Assist's requests to the page engine: the envelope of Send to EMR with the hook
// `window.__tavoAssist` and the reply slots and id counter of AssistState.
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "emr/engine_requests.h"
#include "shell/app.h"

namespace tavo {

// Deadlines of the Assist request types, in seconds.
inline constexpr std::uint64_t assist_status_timeout = 20;
inline constexpr std::uint64_t assist_flows_timeout = 20;
inline constexpr std::uint64_t assist_recipe_get_timeout = 30;
inline constexpr std::uint64_t assist_recipe_put_timeout = 30;
inline constexpr std::uint64_t assist_patient_check_timeout = 60;
inline constexpr std::uint64_t assist_step_timeout = 90;

EngineChannel assist_engine_channel(const App& app);

// Blocks its worker thread; never call it on the main thread.
BridgeReply assist_bridge_request(const App& app, std::string_view type, nlohmann::json body,
                                  std::uint64_t timeout_seconds);

}  // namespace tavo
