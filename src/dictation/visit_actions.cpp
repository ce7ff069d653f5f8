#include "dictation/visit_actions.h"

#include <charconv>
#include <vector>

#include <fmt/format.h>
#include <uriparser/Uri.h>

#include "dictation/bar_view.h"
#include "dictation/call_audio.h"
#include "dictation/dictation_reads.h"
#include "dictation/ptt_channel.h"
#include "dictation/ptt_clock.h"
#include "dictation/ptt_commands_build.h"
#include "dictation/ptt_state.h"
#include "dictation/visit_cards.h"
#include "dictation/visit_clock.h"
#include "dictation/visit_control.h"
#include "dictation/visit_key.h"
#include "dictation/visit_paste.h"
#include "dictation/visit_state.h"
#include "emr/send_to_emr.h"
#include "platform/threads.h"
#include "settings/apply.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/foreground_trigger.h"
#include "shell/main_window.h"
#include "shell/web_app.h"

namespace tavo {
namespace {

bool visit_live(VisitStatus status) { return status == VisitStatus::Starting || status == VisitStatus::Recording; }

void store_bar_mode(const App& app, BarMode mode) {
    Settings settings = state<AppState>(app).settings.get();
    if (settings.dictation.bar == mode) return;
    settings.dictation.bar = mode;
    if (auto applied = apply_settings(app, std::move(settings)); !applied)
        diag_log(fmt::format("recording bar: not saved: {}", applied.error()));
}

enum class DictationNow { Idle, Recording, Busy };

DictationNow dictation_now(const App& app) {
    auto& ptt = state<PttState>(app);
    const KeySessionStatus status = ptt.key_session.lock()->status;
    if (status == KeySessionStatus::Writing) return DictationNow::Busy;
    if (status != KeySessionStatus::Recording) return DictationNow::Idle;
    return ptt.hud.get().phase == "confirm-discard" ? DictationNow::Busy : DictationNow::Recording;
}

// The dictation that records now goes on as a new visit, its audio handed over.
void carry_dictation_into_visit(const App& app) {
    auto& ptt = state<PttState>(app);
    if (ptt.box_open.load()) close_dictation_box(app);
    std::optional<std::uint64_t> carried;
    {
        auto session = ptt.key_session.lock();
        if (session->status == KeySessionStatus::Recording) {
            carried = session->session_id;
            session->status = KeySessionStatus::Idle;
            session->key_down = false;
            session->stop_on_release = false;
            session->ignore_release = false;
        }
    }
    if (!carried) return show_visit_setup(app);
    diag_log("push-to-talk: dictation carried into a visit");
    if (ptt.box_open.load()) close_dictation_box(app);
    publish_recording_flag(app);
    {
        auto hud = ptt.hud.lock();
        hud->startedAt.reset();
        hud->elapsedMs = 0;
        hud->paused = false;
        hud->latched = false;
        hud->actions.clear();
    }
    push_hud_state(app);
    VisitKeyAction step;
    {
        auto recording = state<VisitState>(app).recording.lock();
        if (!visit_live(recording->status)) step = visit_key_step(*recording);
    }
    if (step.step == VisitKeyStep::Start)
        visit_start(app, step.id, carried);
    else
        show_visit_setup(app);
}

void switch_bar(const App& app, const std::string& target) {
    const bool to_visit = target == "visit";
    const DictationNow dictation = dictation_now(app);
    if (visit_in_hand(recording_copy(app).status) || dictation == DictationNow::Busy ||
        (dictation == DictationNow::Recording && !to_visit)) {
        diag_log("recording bar: switch refused while recording");
        return;
    }
    store_bar_mode(app, to_visit ? BarMode::Visit : BarMode::Dictation);
    diag_log(fmt::format("recording bar: {}", target));
    auto& ptt = state<PttState>(app);
    if (to_visit && dictation == DictationNow::Recording) return carry_dictation_into_visit(app);
    if (to_visit) {
        if (ptt.box_open.load()) close_dictation_box(app);
        return show_visit_setup(app);
    }
    ptt.hud.lock()->bar = "dictation";
    push_hud_state(app);
    if (!key_session_active(app)) {
        ptt.main_in_front.store(false);
        show_ready_bar(app);
    }
}

CardSpec live_card(const App& app, bool paused) {
    const std::string name = visit_template_name(app);
    if (paused) return {"paused", "neutral", "Paused", name, {}};
    return {"recording", "neutral", "Recording visit", name, {}};
}

void paste_note(const App& app) {
    auto& visits = state<VisitState>(app);
    std::optional<std::uint32_t> target = foreign_foreground_pid(app);
    if (!target) {
        const NoteTarget noted = visits.note_target.get();
        if (noted.valid) target = noted.pid;
    }
    std::optional<std::string> note = visits.note_text.get();
    if (!note) return;
    App copy = app;
    if (auto started = platform::spawn_thread(
            "tavo-visit-paste", [copy, note = std::move(*note), target] { paste_outcome_on_bar(copy, note, target); });
        !started)
        diag_log(fmt::format("visit: note not delivered: {}", started.error()));
}

void insert_into_emr(const App& app) {
    const ForegroundReport front = foreground_at_trigger(app);
    NoteTarget target{front.usable, front.pid};
    if (!front.usable) target = state<VisitState>(app).note_target.get();
    refresh_bar(app);
    (void)send_to_emr_start(app, target.valid, target.pid);
}

void review_visit(const App& app) {
    const Environment environment = state<AppState>(app).settings.get().environment;
    const std::string address =
        visit_review_address(web_app_origin(environment), state<VisitState>(app).note_visit_id.get());
    open_in_main_window(app, address);
    close_visit_bar(app);
}

}  // namespace

std::optional<std::int64_t> parse_note_language(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string visit_review_address(std::string_view origin, const std::optional<std::string>& visit_id) {
    std::string address(origin);
    address += "/visits";
    if (!visit_id) return address;
    // Every character but the unreserved ones escaped: a "/" or "?" in the id stays inside it.
    std::vector<char> escaped(visit_id->size() * 6 + 1);
    const char* end = uriEscapeExA(visit_id->data(), visit_id->data() + visit_id->size(), escaped.data(), URI_FALSE,
                                   URI_FALSE);
    address += '/';
    address.append(escaped.data(), static_cast<std::size_t>(end - escaped.data()));
    return address;
}

bool visit_bar_action(const App& app, const std::string& action, const std::optional<std::string>& value) {
    auto& visits = state<VisitState>(app);
    if (action == "setBar") {
        if (value && (*value == "visit" || *value == "dictation")) switch_bar(app, *value);
    } else if (action == "visitStart") {
        VisitKeyAction step;
        {
            auto recording = visits.recording.lock();
            if (!visit_live(recording->status)) step = visit_key_step(*recording);
        }
        visit_key_toggle(app, step);
    } else if (action == "visitStop") {
        std::optional<std::uint64_t> stopped;
        {
            auto recording = visits.recording.lock();
            if (recording->status == VisitStatus::Recording) {
                recording->status = VisitStatus::Saving;
                stopped = recording->id;
            }
        }
        if (stopped) visit_stop(app, *stopped);
    } else if (action == "visitPause" || action == "visitResume") {
        const VisitRecording recording = recording_copy(app);
        if (visit_live(recording.status))
            (void)send_ptt_command(app, action == "visitPause" ? visit_pause_command(recording.id)
                                                               : visit_resume_command(recording.id));
    } else if (action == "visitDiscard") {
        if (visit_live(recording_copy(app).status))
            show_visit_card(app, {"confirm-discard", "warn", "Discard this recording?", "It can't be recovered.",
                                  {"visitDiscardConfirm", "visitKeep"}});
    } else if (action == "visitDiscardConfirm") {
        std::optional<std::uint64_t> discarded;
        {
            auto recording = visits.recording.lock();
            if (visit_live(recording->status)) {
                discarded = recording->id;
                finish_visit(*recording, recording->id, now_unix_ms());
            }
        }
        if (discarded) {
            diag_log("visit: discarded");
            (void)send_ptt_command(app, visit_discard_command(*discarded));
            stop_call_audio(app, *discarded);
        }
        refresh_bar(app);
    } else if (action == "visitKeep") {
        const VisitRecording recording = recording_copy(app);
        if (recording.status == VisitStatus::Recording) show_visit_card(app, live_card(app, recording.paused));
    } else if (action == "visitClose") {
        close_visit_bar(app);
    } else if (action == "visitConsent") {
        set_visit_consented(app, value == "true");
    } else if (action == "visitTemplate") {
        if (!value) return true;
        Settings settings = state<AppState>(app).settings.get();
        if (settings.dictation.visitTemplate != *value) {
            settings.dictation.visitTemplate = *value;
            if (auto applied = apply_settings(app, std::move(settings)); !applied)
                diag_log(fmt::format("visit template not saved: {}", applied.error()));
        }
        set_visit_template(app, *value);
    } else if (action == "visitMicrophone") {
        std::optional<std::string> microphone;
        if (value && !value->empty()) microphone = *value;
        (void)send_ptt_command(app, visit_microphone_command(microphone));
        state<PttState>(app).hud.lock()->microphone = microphone;
        push_hud_state(app);
        set_visit_microphone(app, microphone);
    } else if (action == "visitNoteLanguage") {
        const std::optional<std::int64_t> language = value ? parse_note_language(*value) : std::nullopt;
        if (!language) return true;
        (void)send_ptt_command(app, visit_note_language_command(*language));
        set_visit_note_language(app, *language);
    } else if (action == "visitAudio") {
        if (!value || (*value != "inPerson" && *value != "virtual" && *value != "phone")) return true;
        if (visit_in_hand(recording_copy(app).status)) return true;
        diag_log(fmt::format("visit type: {}", *value));
        update_visit_view(app, [&](HudState& hud) {
            hud.visit.audio = *value;
            hud.visit.audioSupport = "ready";
        });
    } else if (action == "visitAudioAllow") {
        diag_log("visit: asking for Screen Recording (call audio)");
        set_visit_audio_ready(app);
    } else if (action == "pasteNote") {
        paste_note(app);
    } else if (action == "insertEmr") {
        insert_into_emr(app);
    } else if (action == "reviewVisit") {
        review_visit(app);
    } else {
        return false;
    }
    return true;
}

}  // namespace tavo
