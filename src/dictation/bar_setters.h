#pragma once
// The small steps that copy what the engine reports into the bar: templates, microphones and
// style; the level numbers; the stale-event test and the timing line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "dictation/ptt_state.h"
#include "shell/app.h"

namespace tavo {

// A given template becomes the bar's (byVoice then false); given templates replace the list.
void set_bar_templates(const App& app, const std::optional<TemplateRef>& chosen,
                       const std::optional<std::vector<TemplateRef>>& templates);
// The microphone menu, and the visit view's chosen microphone.
void set_bar_microphones(const App& app, std::vector<Microphone> list, const std::optional<std::string>& chosen,
                         const std::optional<std::string>& default_label);
void set_hud_style(const App& app, const std::string& style);

// The first microphone whose id equals `id` byte for byte.
std::optional<Microphone> find_microphone(const std::vector<Microphone>& list, std::string_view id);

// Sends `name` with a number payload to the bar.
void emit_bar_number(const App& app, std::string_view name, double value);

// An event for a session that is no longer the key session's (idle, or another id); an event
// without an id is never stale.
bool is_stale_ptt_event(const App& app, bool has_id, std::uint64_t id);

// "timing {label}: transcript {transcriptMs} ms, {ms} ms since release".
void log_dictation_timing(const App& app, std::string_view label, const nlohmann::json& event);

}  // namespace tavo
