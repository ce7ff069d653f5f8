#include "assist/assist_commands.h"

#include "assist/assist_requests.h"

namespace tavo {

void handle_assist_event(const App& app, std::string_view label, const nlohmann::json& event) {
    deliver_engine_answer(assist_engine_channel(app), label, event);
}

// EMR Assist runs no flow yet: actions are dropped.
void handle_assist_action(const App&, std::string_view, const std::string&, const std::optional<std::string>&) {}

}  // namespace tavo
