/*
 * Sends requests through the shared engine request code, on a channel built from the reply slots
 * and id counter in AssistState, so that answers are matched among Assist's own requests.
 */
#include "assist/assist_requests.h"

#include <utility>

#include "assist/assist_state.h"

namespace tavo {

EngineChannel assist_engine_channel(const App& app) {
    auto& assist = state<AssistState>(app);
    return EngineChannel{"__tavoAssist", assist.pending_replies, assist.next_request_id};
}

BridgeReply assist_bridge_request(const App& app, std::string_view type, nlohmann::json body,
                                  std::uint64_t timeout_seconds) {
    return engine_bridge_request(app, assist_engine_channel(app), type, std::move(body), timeout_seconds);
}

}  // namespace tavo
