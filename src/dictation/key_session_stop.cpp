/*
 * Runs the steps of a finishing release in a fixed order: time stamp, front application, stop
 * command, then the card, which appears whether or not the command reached the engine.
 */
#include "dictation/key_session_stop.h"

#include <chrono>
#include <optional>
#include <string>

#include "dictation/bar_cards.h"
#include "dictation/key_session_events.h"
#include "dictation/ptt_channel.h"
#include "dictation/ptt_commands_build.h"
#include "dictation/ptt_state.h"
#include "shell/diag_log.h"

namespace tavo {

void key_session_stop_step(const App& app, std::uint64_t id) {
    auto& ptt = state<PttState>(app);
    ptt.released_at.set(std::chrono::steady_clock::now());
    retarget_front_app_at_stop(app);
    diag_log("push-to-talk: released");
    // Needed again when the result arrives: edit_result compares the captured selection with the
    // event's "before" and refuses the rewrite if they differ.
    const std::optional<std::string> selection = ptt.captured_selection.get();
    (void)send_ptt_command(app, stop_command(id, selection));
    const std::optional<TemplateRef> current = ptt.hud.get().template_;
    show_bar_card(app,
                  {"writing", "neutral", selection ? "Rewriting the selection\u2026" : "Writing the report\u2026",
                   current ? current->name : std::string(), {}},
                  [](HudState& hud) {
                      hud.paused = false;
                      hud.latched = false;
                  });
}

}  // namespace tavo
