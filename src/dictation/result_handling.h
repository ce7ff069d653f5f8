#pragma once
// The engine's finished dictation ("result" event) turned into what the clinician sees and
// gets. handle_dictation_result itself is declared with the bar's other result steps.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tavo {

// The bar's message for a report whose guard did not pass (`pass` exactly false): what was
// said but is missing, then the values to check; none when the guard passed or is absent.
std::optional<std::string> guard_message(const nlohmann::json& guard);

}  // namespace tavo
