#include "dictation/text_field_note.h"

#include "dictation/ptt_state.h"
#include "emr/focused_edit.h"
#include "emr/window_info.h"
#include "platform/delays.h"
#include "shell/diag_log.h"

namespace tavo {

using namespace std::chrono_literals;

namespace {

constexpr int note_tries = 5;
constexpr auto note_gap = 250ms;

void note_try(const App& app, std::uint32_t pid, int attempt) {
    if (foreground_process_id(app) == pid) {
        if (platform::ElementRef field = focused_edit(app)) {
            state<PttState>(app).noted_field.set(std::move(field));
            diag_log("push-to-talk: text field noted");
            return;
        }
    }
    if (attempt + 1 < note_tries)
        (void)platform::run_after(note_gap, [app, pid, attempt] { note_try(app, pid, attempt + 1); }, "tavo-note-field");
}

}  // namespace

void note_text_field_start(const App& app) {
    auto& ptt = state<PttState>(app);
    ptt.noted_field.set(nullptr);
    const std::optional<FrontApp> front = ptt.front_app.get();
    if (!front || front->pid <= 0) return;
    note_text_field(app, static_cast<std::uint32_t>(front->pid));
}

void note_text_field(const App& app, std::uint32_t pid) {
    (void)platform::run_after(0ms, [app, pid] { note_try(app, pid, 0); }, "tavo-note-field");
}

}  // namespace tavo
