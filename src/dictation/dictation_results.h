#pragma once
// What the bar shows while the engine works on a dictation, and the outcome of a stopped
// session (the engine's "result" event).
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "dictation/ptt_state.h"
#include "shell/app.h"

namespace tavo {

// The engine's result for session `id` (has_id false: the result of a template choice): the
// key session of that id goes back to idle, then a report is delivered, a macro inserted, a
// rewrite offered for confirmation, a template choice confirmed, anything else is nothing heard.
// Main thread; delivery runs on a worker of its own (result_handling.cpp).
void handle_dictation_result(const App& app, bool has_id, std::uint64_t id, const nlohmann::json& event);

// "Listening" (or "Dictating report" for radiology, or the selection's title) with the key
// hint, or the microphone fallback notice; the bar's timer starts now.
void show_listening_card(const App& app, const std::optional<std::string>& title, bool radiology, bool fell_back,
                         const std::optional<std::string>& wanted_mic, bool hold, bool latched,
                         const std::string& key_label, const std::optional<std::string>& template_name);
// "Writing the report…" with the template's name; a given template becomes the bar's.
void show_writing_card(const App& app, const std::optional<TemplateRef>& chosen, bool by_voice);
void show_rewriting_card(const App& app);

}  // namespace tavo
