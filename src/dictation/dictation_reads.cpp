#include "dictation/dictation_reads.h"

#include "dictation/visit_state.h"
#include "settings/key_hook_state.h"
#include "settings/key_watch.h"
#include "shell/app_state.h"
#include "shell/tray_menu_model.h"

namespace tavo {

bool visit_mode_available(const App& app) {
    auto* visit = try_state<VisitState>(app);
    return visit && visit->visit_mode.load();
}

bool key_serves_visit(const App& app) {
    if (!visit_mode_available(app)) return false;
    if (state<AppState>(app).settings.get().dictation.bar == BarMode::Visit) return true;
    return !state<PttState>(app).account.get().enabled;
}

bool key_session_active(const App& app) {
    return state<PttState>(app).key_session.lock()->status != KeySessionStatus::Idle;
}

void publish_recording_flag(const App& app) {
    const bool recording = state<PttState>(app).key_session.lock()->status == KeySessionStatus::Recording;
    dictation_recording().store(recording);
}

bool dictation_gate(PttState& ptt, const PttKey& key) {
    if (!ptt.account.get().enabled && !ptt.account_visit_mode.load()) return false;
    if (is_hook_key(key)) return hook_running().load();
    return true;
}

std::optional<TemplateRef> current_template(const Settings& settings, const std::vector<TemplateRef>& templates,
                                            DictationKind kind) {
    const std::optional<std::string>& id =
        kind == DictationKind::Radiology ? settings.dictation.lastTemplateId : settings.dictation.lastClinicalTemplateId;
    if (!id) return std::nullopt;
    auto [of_kind, others] = split_templates_by_kind(templates, kind);
    for (const auto* list : {&of_kind, &others})
        for (const TemplateRef& ref : *list)
            if (ref.id == *id) return ref;
    return std::nullopt;
}

std::optional<std::string> parse_dictation_style(std::string_view text) {
    if (text == "smart" || text == "verbatim") return std::string(text);
    return std::nullopt;
}

std::optional<DictationKind> parse_dictation_kind(std::string_view text) {
    if (text == "radiology") return DictationKind::Radiology;
    if (text == "clinical") return DictationKind::Clinical;
    return std::nullopt;
}

bool phase_is_live(std::string_view phase) { return phase == "listening" || phase == "connecting"; }

PttKey ptt_key_from_settings(const App& app) {
    return parse_ptt_key(state<AppState>(app).settings.get().dictation.hotkey);
}

}  // namespace tavo
