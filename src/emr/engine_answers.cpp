#include "emr/engine_answers.h"

namespace tavo {

// Send to EMR files no engine request yet, so there is nobody to hand an answer to.
void emr_event_command(const App&, std::string_view, const nlohmann::json&) {}

}  // namespace tavo
