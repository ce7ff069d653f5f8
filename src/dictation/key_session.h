#pragma once
// The push-to-talk key session: each dictation key event, and the bar's main button, is one
// step on the KeySession under its lock, giving the PttEvent that handle_ptt_event carries out.
#include <cstdint>

#include "dictation/ptt_state.h"
#include "shell/app.h"
#include "shell/process_values.h"

namespace tavo {

enum class PttEvent : std::uint8_t {
    None = 0,
    Start = 1,
    Stop = 2,
    Cancel = 3,
    Busy = 4,     // the key was used while the last result is still being written
    Latched = 5,  // a short tap made the session hands-free
    Pause = 6,
    Resume = 7,
};

struct PttStep {
    PttEvent event = PttEvent::None;
    std::uint64_t id = 0;
    bool operator==(const PttStep&) const = default;
};

// A hold released this long after its press stops the session; a shorter one latches it.
inline constexpr std::uint64_t hold_stop_ms = 300;

// One key event (0 press, 1 release, 2 other key, 3 Space; any other byte does nothing) at
// `now` on the PttState clock. The caller holds the session lock.
PttStep ptt_key_step(KeySession& session, PttKeyEvent event, std::uint64_t now);

// One press of the bar's main button. The caller holds the session lock, then carries out the
// result with handle_ptt_event and publishes the recording flag.
PttStep bar_main_press(KeySession& session, std::uint64_t now);

// Drops a recording session from the bar; nothing while none records.
void discard_dictation_from_bar(const App& app);

// The web application's page loaded again: its engine's session is gone, so a dictation
// recording or writing ends here too, with the "connection" card.
void end_dictation_on_reload(const App& app);

}  // namespace tavo
