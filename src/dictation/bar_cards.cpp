#include "dictation/bar_cards.h"

#include "dictation/bar_view.h"
#include "shell/tray_menu.h"

namespace tavo {

void show_bar_card(const App& app, const CardSpec& spec, const std::function<void(HudState&)>& more) {
    auto& ptt = state<PttState>(app);
    const std::string key_label = tray_ptt_key_label(app);
    ptt.bar_generation.fetch_add(1);
    bool was_visible = false;
    {
        auto hud = ptt.hud.lock();
        was_visible = hud->visible;
        hud->phase = spec.phase;
        hud->tone = spec.tone;
        hud->title = spec.title;
        hud->detail = spec.detail;
        hud->actions = spec.actions;
        hud->startedAt.reset();
        if (more) more(*hud);
        hud->visible = true;
        if (hud->keyLabel.empty()) hud->keyLabel = key_label;
    }
    push_hud_state(app);
    show_bar(app, was_visible);
}

}  // namespace tavo
