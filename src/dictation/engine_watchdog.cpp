#include "dictation/engine_watchdog.h"

#include "dictation/dictation_errors.h"
#include "dictation/dictation_reads.h"
#include "dictation/ptt_state.h"
#include "platform/delays.h"

namespace tavo {

void dictation_engine_watchdog(const App& app, std::uint64_t id) {
    (void)platform::run_after(engine_answer_wait, [app, id] { engine_watchdog_check(app, id); }, "ptt-watchdog");
}

void engine_watchdog_check(const App& app, std::uint64_t id) {
    auto& ptt = state<PttState>(app);
    if (ptt.engine_heard_dictation.get()) return;
    {
        // A stop within the wait leaves the session writing; it waits for the same engine.
        auto session = ptt.key_session.lock();
        if (session->status == KeySessionStatus::Idle || session->session_id != id) return;
        session->status = KeySessionStatus::Idle;
    }
    publish_recording_flag(app);
    show_dictation_error(app, "no-engine");
}

}  // namespace tavo
