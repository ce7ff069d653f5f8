#include "dictation/ptt_state_setup.h"

namespace tavo {

std::string hud_kind_text(DictationKind kind) { return kind == DictationKind::Radiology ? "radiology" : "clinical"; }

std::unique_ptr<PttState> make_ptt_state(const Settings& settings, std::chrono::steady_clock::time_point base) {
    auto ptt = std::make_unique<PttState>(base);
    ptt->key_session.lock()->toggle = settings.dictation.mode == DictationMode::Toggle;
    // Without this the view's kind stays empty until the kind is changed, and the bar page
    // takes an empty kind for radiology.
    ptt->hud.lock()->kind = hud_kind_text(settings.dictation.kind);
    return ptt;
}

}  // namespace tavo
