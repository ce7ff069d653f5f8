#pragma once
// Small reads of the dictation and visit records that the key session, the bar, the tray and
// the dispatcher share, and the conversions of the bar's texts.
#include <optional>
#include <string>
#include <string_view>

#include "dictation/ptt_key.h"
#include "dictation/ptt_state.h"
#include "settings/settings.h"
#include "shell/app.h"

namespace tavo {

// Visit recording can be used now.
bool visit_mode_available(const App& app);
// The dictation key starts and stops visits: Visit mode is available and either the bar is set
// to Visit or the account has no dictation.
bool key_serves_visit(const App& app);
// A dictation is under way (recording or writing).
bool key_session_active(const App& app);
// Tells the key watch whether a dictation is recording, so Space may pause or resume it.
void publish_recording_flag(const App& app);

// Whether the dictation key can be used now: the account has dictation or may record visits,
// and a hook key needs the key watch running.
bool dictation_gate(PttState& ptt, const PttKey& key);

// The template chosen last for `kind` among the account's, those of the kind searched first.
std::optional<TemplateRef> current_template(const Settings& settings, const std::vector<TemplateRef>& templates,
                                            DictationKind kind);

std::optional<std::string> parse_dictation_style(std::string_view text);
std::optional<DictationKind> parse_dictation_kind(std::string_view text);
// The bar shows a session that is connecting or listening.
bool phase_is_live(std::string_view phase);

PttKey ptt_key_from_settings(const App& app);

}  // namespace tavo
