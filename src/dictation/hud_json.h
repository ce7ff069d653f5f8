#pragma once
// The JSON form of the dictation bar's view: the payload of `ptt-hud` and the `hud` member
// of the dictation state reply. Keys in the view's field order.
#include <nlohmann/json.hpp>

#include "dictation/ptt_state.h"
#include "shell/app.h"

namespace tavo {

nlohmann::ordered_json template_ref_json(const TemplateRef& ref);
// Writes the view into `out` as one object, the keys in the view's order.
void write_hud_state(nlohmann::ordered_json& out, const HudState& hud);
nlohmann::ordered_json hud_state_json(const HudState& hud);

// Sends the view to `ptt-hud` as `ptt-hud`; a window that is missing drops it.
void emit_hud_state(const App& app, const HudState& hud);

// "kind" as the settings write it: "radiology" or "clinical".
void write_kind_field(nlohmann::ordered_json& out, DictationKind kind);
// "bar" as the settings write it: "visit" or "dictation".
void write_bar_field(nlohmann::ordered_json& out, BarMode bar);

}  // namespace tavo
