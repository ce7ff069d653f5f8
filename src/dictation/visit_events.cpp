#include "dictation/visit_events.h"

namespace tavo {

// Seam: the visit's records and cards are built with visit recording.
void handle_visit_event(const App&, std::string_view, bool, std::uint64_t, const nlohmann::json&) {}

}  // namespace tavo
