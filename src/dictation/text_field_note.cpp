#include "dictation/text_field_note.h"

#include "dictation/ptt_state.h"
#include "platform/threads.h"

namespace tavo {

void note_text_field_start(const App& app) {
    auto& ptt = state<PttState>(app);
    ptt.noted_field.set(nullptr);
    const std::optional<FrontApp> front = ptt.front_app.get();
    if (!front || front->pid <= 0) return;
    const auto pid = static_cast<std::uint32_t>(front->pid);
    (void)platform::spawn_thread({}, [app, pid] { note_text_field(app, pid); });
}

void note_text_field(const App&, std::uint32_t) {}

}  // namespace tavo
