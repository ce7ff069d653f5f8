#include "dictation/dictation_kind.h"

#include <fmt/format.h>

#include "dictation/bar_view.h"
#include "dictation/dictation_reads.h"
#include "dictation/ptt_channel.h"
#include "dictation/ptt_commands_build.h"
#include "dictation/ptt_state.h"
#include "dictation/ptt_state_setup.h"
#include "settings/apply.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"

namespace tavo {

void set_dictation_kind(const App& app, DictationKind kind) {
    Settings settings = state<AppState>(app).settings.get();
    if (settings.dictation.kind != kind) {
        settings.dictation.kind = kind;
        (void)apply_settings(app, settings);
    }
    auto& ptt = state<PttState>(app);
    const std::optional<TemplateRef> current = current_template(settings, ptt.account.get().templates, kind);
    set_openable_report(app, std::nullopt);
    {
        auto hud = ptt.hud.lock();
        hud->kind = hud_kind_text(kind);
        hud->template_ = current;
        hud->byVoice = false;
    }
    push_hud_state(app);
    diag_log(fmt::format("dictation kind: {}", hud_kind_text(kind)));
    (void)send_ptt_command(app, set_kind_command(kind, current ? std::optional(current->id) : std::nullopt));
}

void choose_template(const App& app, const std::string& id) {
    Settings settings = state<AppState>(app).settings.get();
    std::optional<std::string>& last = settings.dictation.kind == DictationKind::Radiology
                                           ? settings.dictation.lastTemplateId
                                           : settings.dictation.lastClinicalTemplateId;
    if (last == id) return;
    last = id;
    (void)apply_settings(app, std::move(settings));
}

}  // namespace tavo
