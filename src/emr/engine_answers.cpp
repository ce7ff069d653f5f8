/*
 * Passes an engine event on to the reply slots of Send to EMR.
 */
#include "emr/engine_answers.h"

#include "emr/engine_requests.h"

namespace tavo {

void emr_event_command(const App& app, std::string_view label, const nlohmann::json& event) {
    deliver_engine_answer(emr_engine_channel(app), label, event);
}

}  // namespace tavo
