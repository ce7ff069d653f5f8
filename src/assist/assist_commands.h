#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/app.h"

namespace tavo {

// The body of `assist_event` {event}: the page engine's answer to an Assist request, handed to
// the thread waiting under its id. Only `main` may answer.
void handle_assist_event(const App& app, std::string_view label, const nlohmann::json& event);

// The body of `assist_action` {action, value}: the Assist window's buttons. Only `emr-assist`
// is heard.
void handle_assist_action(const App& app, std::string_view label, const std::string& action,
                          const std::optional<std::string>& value);

// Hands the clinician's answer to the waiting patient question, if one waits.
void answer_assist_question(const App& app, bool yes);

// The card's content height as "resize" carries it: a decimal number with an optional sign and
// nothing around it, finite, clamped to 80..600. None for anything else.
std::optional<double> assist_card_height(std::string_view value);

}  // namespace tavo
