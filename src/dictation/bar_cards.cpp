#include "dictation/bar_cards.h"

#include "dictation/bar_view.h"

namespace tavo {

void show_bar_card(const App& app, const CardSpec& spec, const std::function<void(HudState&)>& more) {
    show_card_with(app, spec, [&more](HudState& hud) {
        hud.startedAt.reset();
        if (more) more(hud);
    });
}

}  // namespace tavo
