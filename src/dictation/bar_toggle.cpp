/*
 * Decides what one press of the bar's hotkey does, from whether a key session is active, whether
 * the key serves visits and whether the bar is visible. An active session comes before visits and
 * toggles only the template picker, so the press does not hide a bar in use.
 */
#include "dictation/bar_toggle.h"

#include "dictation/bar_focus.h"
#include "dictation/bar_view.h"
#include "dictation/dictation_reads.h"
#include "dictation/ptt_state.h"
#include "dictation/visit_actions.h"
#include "dictation/visit_cards.h"

namespace tavo {

void toggle_dictation_bar(const App& app) {
    auto& ptt = state<PttState>(app);
    const bool active = key_session_active(app);
    const bool visible = ptt.hud.get().visible;
    if (key_serves_visit(app) && !active) {
        if (!visible)
            show_visit_setup(app);
        else
            (void)visit_bar_action(app, "visitClose", std::nullopt);
        return;
    }
    if (!ptt.account.get().enabled) return;
    if (active) {
        if (ptt.box_open.load())
            close_template_picker(app, true);
        else
            open_dictation_box(app);
        return;
    }
    if (visible) {
        // Stored before hiding because bar_wanted reads it: a later refresh then keeps the bar
        // hidden until the other branch clears it.
        ptt.bar_hidden_by_user.store(true);
        close_template_picker(app, true);
        hide_bar(app);
    } else {
        ptt.bar_hidden_by_user.store(false);
        open_dictation_box(app);
    }
}

}  // namespace tavo
