/*
 * Passes a visit event on, turning the flag and number into an optional so that id 0 stays
 * distinct from no id.
 */
#include "dictation/visit_events.h"

#include "dictation/visit_engine_events.h"

namespace tavo {

void handle_visit_event(const App& app, std::string_view type, bool has_id, std::uint64_t id,
                        const nlohmann::json& event) {
    on_visit_event(app, type, has_id ? std::optional<std::uint64_t>(id) : std::nullopt, event);
}

}  // namespace tavo
