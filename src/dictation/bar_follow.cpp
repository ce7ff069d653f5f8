// The bar stepping aside for the main window: run 250 ms after the main window's last focus,
// size or close change (bar_moves.cpp), on that delay's thread.
#include <fmt/format.h>

#include "dictation/bar_focus.h"
#include "dictation/bar_moves.h"
#include "dictation/bar_view.h"
#include "dictation/dictation_reads.h"
#include "dictation/hud_window.h"
#include "dictation/ptt_state.h"
#include "shell/bring_to_front.h"
#include "shell/diag_log.h"
#include "shell/main_window.h"

namespace tavo {
namespace {

const std::string main(main_label);

// In front: the foreground window is main's own, shown and not minimized; without its native
// id, the focus main last reported.
bool main_window_in_front(const App& app, bool main_focused) {
    platform::Framework* fw = app.framework;
    struct Main {
        bool exists = false;
        std::optional<std::uint64_t> id;
    };
    const auto seen = platform::run_on_main_and_wait_for<Main>(*fw, window_op_deadline, [fw] {
        if (!fw->window_exists(main)) return Main{};
        return Main{true, fw->native_window_id(main)};
    });
    if (!seen || !seen->exists) return false;
    auto& windows = app.desk().windows();
    if (!seen->id) return main_focused;
    if (windows.foreground_window() != seen->id) return false;
    const auto attributes = windows.window_attributes(*seen->id);
    return attributes && attributes->visible && !attributes->minimised;
}

}  // namespace

void follow_main_window(const App& app) {
    auto& ptt = state<PttState>(app);
    const bool in_front = main_window_in_front(app, ptt.main_focused.load());
    diag_log(fmt::format("dictation bar: TAVO window {}", in_front ? "in front" : "not in front"));
    ptt.main_in_front.store(in_front);
    const HudState hud = ptt.hud.get();
    if (key_session_active(app)) {
        // openbox drops the above state when a window is unmapped: assert it again, unactivated.
        if (hud.visible) {
            platform::Framework* fw = app.framework;
            (void)platform::run_on_main_and_wait(*fw, window_op_deadline,
                                                 [fw] { (void)fw->keep_above_without_activation(std::string(bar_label)); });
        }
        return;
    }
    if (!in_front) {
        if (!hud.visible && bar_wanted(app)) show_ready_bar(app);
        return;
    }
    if (hud.visible && (hud.phase.empty() || hud.phase == "ready") && !key_serves_visit(app)) {
        close_template_picker(app, false);
        hide_bar(app);
    }
}

}  // namespace tavo
