/*
 * Marks a visit's call audio as failed on the bar and reports its end to the engine, provided
 * visit_capturing still accepts that visit id.
 */
#include "dictation/visit_call_audio.h"

#include "dictation/call_audio.h"
#include "dictation/ptt_channel.h"
#include "dictation/ptt_commands_build.h"
#include "dictation/visit_cards.h"
#include "dictation/visit_state.h"

namespace tavo {

void call_audio_end(const App& app, std::uint64_t id) {
    if (!visit_capturing(app, id)) return;
    update_visit_view(app, [](HudState& hud) { hud.visit.audioNotice = "failed"; });
    (void)send_ptt_command(app, visit_system_audio_end_command(id));
}

}  // namespace tavo
