#include "assist/assist_commands.h"

namespace tavo {

// EMR Assist files no engine request and runs no flow yet: answers and actions are dropped.
void handle_assist_event(const App&, std::string_view, const nlohmann::json&) {}
void handle_assist_action(const App&, std::string_view, const std::string&, const std::optional<std::string>&) {}

}  // namespace tavo
