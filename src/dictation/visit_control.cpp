/*
 * Carries out a start or stop that the caller has already entered in the visit's status. Starting
 * clears the previous note's hand-over, shows a card, sends the command and arms a watchdog for an
 * engine that stays silent. Stopping notes which process is in front before it sends the command
 * and shows the saving card. The delayed callbacks hold a copy of App with a visit id or bar
 * generation and compare it with the current state, since a newer visit or card may have come
 * meanwhile.
 */
#include "dictation/visit_control.h"

#include <fmt/format.h>

#include "dictation/bar_focus.h"
#include "dictation/bar_view.h"
#include "dictation/call_audio.h"
#include "dictation/ptt_channel.h"
#include "dictation/ptt_clock.h"
#include "dictation/ptt_commands_build.h"
#include "dictation/ptt_state.h"
#include "dictation/visit_cards.h"
#include "dictation/visit_clock.h"
#include "dictation/visit_errors.h"
#include "dictation/visit_state.h"
#include "emr/emr_state.h"
#include "platform/delays.h"
#include "platform/threads.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

// Text that matches neither word, including empty text, counts as in person, so no call audio is
// started for it.
VisitAudio visit_audio_of(const std::string& text) {
    if (text == "virtual") return VisitAudio::Virtual;
    if (text == "phone") return VisitAudio::Phone;
    return VisitAudio::InPerson;
}

}  // namespace

std::optional<std::uint32_t> foreign_foreground_pid(const App& app) {
    auto& windows = app.desk().windows();
    auto front = windows.foreground_window();
    if (!front || *front == 0) return std::nullopt;
    auto attributes = windows.window_attributes(*front);
    // This program's own windows are excluded, so a click on the bar does not make the program
    // itself the target of the note.
    if (!attributes || attributes->pid == 0 || attributes->pid == app.desk().processes().own_process_id())
        return std::nullopt;
    return attributes->pid;
}

void set_send_visit(const App& app, std::optional<std::string> visit_id) {
    if (auto* emr = try_state<EmrState>(app)) emr->send_visit_id.set(std::move(visit_id));
}

void visit_start(const App& app, std::uint64_t id, std::optional<std::uint64_t> carry_from) {
    auto& visits = state<VisitState>(app);
    // The earlier note must be gone before the new visit can fail: show_visit_error offers a
    // review whenever note_visit_id is set, and would otherwise open the previous visit.
    visits.note_text.set(std::nullopt);
    visits.note_visit_id.set(std::nullopt);
    set_send_visit(app, std::nullopt);

    const HudState view = state<PttState>(app).hud.get();
    const VisitAudio audio = visit_audio_of(view.visit.audio);
    // Kept for visit_stop, which reports the audio kind the visit began with even if the view's
    // choice has changed since.
    visits.visit_audio.store(static_cast<std::uint8_t>(audio));

    show_visit_card(app, {"starting", "neutral", "Starting…", "Opening the microphone", {}});
    update_visit_view(app, [](HudState& hud) {
        hud.visit.verifyCount = 0;
        hud.visit.audioSupport = "ready";
        hud.visit.audioNotice.reset();
    });

    const PttCommand command = visit_start_command(id, view.visit.microphone, audio, carry_from);
    // Cleared before the send. Clearing it afterwards could wipe out a quick answer and make the
    // engine look silent to the watchdog.
    visits.engine_heard_at.set(std::nullopt);
    diag_log(carry_from ? "visit: start with the dictation so far" : "visit: start");
    if (audio != VisitAudio::InPerson)
        diag_log(fmt::format("visit: {} audio", audio == VisitAudio::Virtual ? "virtual" : "phone"));

    if (!send_ptt_command(app, command)) {
        // The visit becomes idle before the error card is built, because the card mirrors the
        // record and a Starting visit would leave the view locked.
        finish_visit(app, id);
        show_visit_error(app, "no-engine");
        return;
    }
    App copy = app;
    if (audio == VisitAudio::Virtual) {
        if (auto started = platform::spawn_thread("tavo-call-start", [copy, id] { call_audio_start(copy, id); });
            !started)
            diag_log(fmt::format("visit: call audio did not start: {}", started.error()));
    }
    (void)platform::run_after(visit_engine_wait, [copy, id] { visit_engine_watchdog(copy, id); }, "tavo-visit-watch");
}

void visit_engine_watchdog(const App& app, std::uint64_t id) {
    auto& visits = state<VisitState>(app);
    if (visits.engine_heard_at.get()) return;
    bool gave_up = false;
    {
        // Status and id are checked under the same lock as the finish, so an engine event cannot
        // slip in between. If visit 8 has started by the time the watchdog of visit 7 fires, visit
        // 8 is left alone.
        auto recording = visits.recording.lock();
        if (recording->status == VisitStatus::Starting && recording->id == id)
            gave_up = finish_visit(*recording, id, now_unix_ms());
    }
    if (gave_up) show_visit_error(app, "no-engine");
}

void visit_stop(const App& app, std::uint64_t id) {
    auto& visits = state<VisitState>(app);
    if (auto pid = foreign_foreground_pid(app)) {
        visits.note_target.set(NoteTarget{true, *pid});
    } else {
        // With no foreign window in front, the process remembered in bar_front is used instead,
        // together with its own `foreign` flag.
        const FrontProcess front = state<PttState>(app).bar_front.get();
        visits.note_target.set(NoteTarget{front.foreign, front.pid});
    }
    // Copied before the consent is cleared below, so the stop command still carries the consent
    // given for this visit.
    const HudVisit view = state<PttState>(app).hud.get().visit;
    const std::string template_name = view.template_.value_or("SOAP Template");
    diag_log("visit: stop");
    (void)send_ptt_command(app, visit_stop_command(id, template_name, view.consented,
                                                   static_cast<VisitAudio>(visits.visit_audio.load())));
    stop_call_audio(app, id);
    // Consent belongs to one visit, so the next one starts without it.
    update_visit_view(app, [](HudState& hud) { hud.visit.consented = false; });
    show_visit_card(app, {"saving", "neutral", "Saving the recording…", visit_template_name(view), {}});
}

void visit_hud_timer(const App& app, std::chrono::milliseconds delay, std::uint64_t generation) {
    App copy = app;
    (void)platform::run_after(delay, [copy, generation] {
        // A timer armed at generation 12 does nothing once another card has moved the bar to 13.
        if (state<PttState>(copy).bar_generation.load() != generation) return;
        if (visit_in_hand(recording_copy(copy).status)) return;
        show_visit_setup(copy);
    });
}

void close_visit_bar(const App& app) {
    if (visit_in_hand(recording_copy(app).status)) return;
    state<VisitState>(app).note_text.set(std::nullopt);
    set_send_visit(app, std::nullopt);
    refresh_bar(app);
}

void close_dictation_box(const App& app) {
    (void)release_bar_focus(app, true);
    emit_ptt_picker(app, false);
}

}  // namespace tavo
