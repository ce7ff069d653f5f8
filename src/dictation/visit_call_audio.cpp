#include "dictation/visit_call_audio.h"

#include <fmt/format.h>

#include "dictation/ptt_channel.h"
#include "dictation/ptt_commands_build.h"
#include "dictation/visit_cards.h"
#include "dictation/visit_state.h"
#include "shell/diag_log.h"

namespace tavo {

void call_audio_start(const App& app, std::uint64_t id) {
    diag_log(fmt::format("visit: call audio did not start: {}", "no playback capture on this desktop"));
    call_audio_end(app, id);
}

void call_audio_end(const App& app, std::uint64_t id) {
    {
        auto recording = state<VisitState>(app).recording.lock();
        const bool live = recording->status == VisitStatus::Starting || recording->status == VisitStatus::Recording;
        if (!live || recording->id != id) return;
    }
    update_visit_view(app, [](HudState& hud) { hud.visit.audioNotice = "failed"; });
    (void)send_ptt_command(app, visit_system_audio_end_command(id));
}

}  // namespace tavo
