#include "dictation/key_session_stop.h"

#include <chrono>

#include "dictation/ptt_channel.h"
#include "dictation/ptt_commands_build.h"
#include "dictation/ptt_state.h"
#include "shell/diag_log.h"

namespace tavo {

void key_session_stop_step(const App& app, std::uint64_t id) {
    auto& ptt = state<PttState>(app);
    ptt.released_at.set(std::chrono::steady_clock::now());
    diag_log("push-to-talk: released");
    (void)send_ptt_command(app, stop_command(id, ptt.captured_selection.get()));
}

}  // namespace tavo
