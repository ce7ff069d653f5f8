/*
 * Carries out what the key session decided: it sends the engine its command, updates the bar's
 * card and keeps track of which application receives the text. `handle_ptt_event` is the way in
 * and sends each event to one step function. A start does the most: it settles the target
 * application, clears what the last dictation left, captures the selection, shows the card, and
 * only then sends the command. Session state is otherwise changed before the event arrives here;
 * the exception is a start that cannot be sent, which sets the session back to Idle itself.
 */
#include "dictation/key_session_events.h"

#include <fmt/format.h>

#include "dictation/bar_focus.h"
#include "dictation/bar_view.h"
#include "dictation/dictation_errors.h"
#include "dictation/dictation_reads.h"
#include "dictation/engine_watchdog.h"
#include "dictation/key_session_stop.h"
#include "dictation/ptt_channel.h"
#include "dictation/ptt_clock.h"
#include "dictation/ptt_commands_build.h"
#include "dictation/selection_copy.h"
#include "dictation/text_field_note.h"
#include "emr/app_names.h"
#include "emr/window_info.h"
#include "platform/threads.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/tray_menu.h"

namespace tavo {
namespace {

// A language without a display name adds nothing, not even the separator.
std::string with_language(std::string hint, const std::optional<std::string>& language) {
    if (language) hint += " \u00b7 " + *language;
    return hint;
}

FrontApp front_app_of(const App& app, std::uint32_t pid) {
    return FrontApp{front_app_name(app, pid), static_cast<std::int32_t>(pid)};
}

// A card step that keeps phase and title: a new bar generation, the fields `change` sets,
// the bar visible, the view pushed and the bar shown.
void change_card(const App& app, const std::function<void(HudState&)>& change) {
    auto& ptt = state<PttState>(app);
    // Read before the view is locked, so the lock is held only for the field changes.
    const std::string key_label = tray_ptt_key_label(app);
    ptt.bar_generation.fetch_add(1);
    bool was_visible = false;
    {
        auto hud = ptt.hud.lock();
        // Taken before `visible` is set, because `show_bar` needs to know whether the bar was
        // already up.
        was_visible = hud->visible;
        change(*hud);
        hud->visible = true;
        if (hud->keyLabel.empty()) hud->keyLabel = key_label;
    }
    push_hud_state(app);
    show_bar(app, was_visible);
}

void start_step(const App& app, std::uint64_t id) {
    auto& ptt = state<PttState>(app);
    ptt.mic_fell_back.store(false);

    // Comes before the foreground process is read, and its result is needed for the choice: `had`
    // and `pid` tell whether the bar held the keyboard and who had it before.
    const BarFocusRelease released = release_bar_focus(app, true);
    const std::uint32_t own = app.desk().processes().own_process_id();
    const std::optional<std::uint32_t> front = choose_front_process(foreground_process_id(app), own, released.had,
                                                                    released.pid, ptt.bar_front.get());
    // Also cleared when no process qualifies, so the previous dictation's target is never reused
    // by accident.
    ptt.front_app.set(front ? std::optional(front_app_of(app, *front)) : std::nullopt);
    ptt.bar_hidden_by_user.store(false);
    note_text_field_start(app);

    // What the last dictation left is dropped before `capture_selection` runs; clearing it later
    // could wipe out what this start has just gathered.
    ptt.last_guard.set(std::nullopt);
    ptt.last_macro.set(std::nullopt);
    ptt.word_for_word_record.set(std::nullopt);
    ptt.captured_selection.set(std::nullopt);
    ptt.pending_edit.set(std::nullopt);

    const Settings settings = state<AppState>(app).settings.get();
    const bool toggle = settings.dictation.mode == DictationMode::Toggle;
    // In hold mode the dictation key can still be down at this point, and copying is then allowed
    // only when that key is Right Ctrl. In toggle mode it is allowed with any key.
    const bool copy_allowed = toggle || ptt_key_from_settings(app) == PttKey(HookKey::RightCtrl);
    capture_selection(app, id, copy_allowed);

    const DictationKind kind = settings.dictation.kind;
    const std::optional<TemplateRef> current = current_template(settings, ptt.account.get().templates, kind);
    const std::string key_label = tray_ptt_key_label(app);
    const std::optional<std::string> language = dictation_language_display(app);
    const std::uint64_t wall = key_session_wall_clock()();
    // The whole timer state is reset with the card: a new `startedAt`, no elapsed time, not
    // paused. `hold` mirrors the mode, so it is false in toggle mode.
    show_card_with(app, {"connecting", "neutral", "Starting\u2026", listening_hint(toggle, key_label, language), {}},
                   [&](HudState& hud) {
                       hud.bar = "dictation";
                       hud.latched = false;
                       hud.hold = !toggle;
                       hud.keyLabel = key_label;
                       hud.startedAt = wall;
                       hud.elapsedMs = 0;
                       hud.paused = false;
                       hud.template_ = current;
                       hud.byVoice = false;
                   });

    // Marked before the command goes out, so an answer that comes at once is not wiped out.
    ptt.engine_heard_dictation.set(std::nullopt);
    const bool sent = send_ptt_command(
        app, start_command(id, kind, current ? std::optional(current->id) : std::nullopt, settings.dictation.language));
    diag_log(fmt::format("push-to-talk: start language={}", settings.dictation.language));

    // The watchdog is started only for a command that went out; a failed send is dealt with below.
    if (sent) {
        dictation_engine_watchdog(app, id);
        return;
    }
    bool ended = false;
    {
        auto session = ptt.key_session.lock();
        // The lock was free while the steps above ran, so the session may have ended or been
        // replaced since. If this start was 7 and the session now holds 8, it is left alone and no
        // error card covers the newer one. Writing also counts as still alive, since the key may
        // have been released already.
        if (session->status != KeySessionStatus::Idle && session->session_id == id) {
            session->status = KeySessionStatus::Idle;
            ended = true;
        }
    }
    if (!ended) return;
    publish_recording_flag(app);
    show_dictation_error(app, "no-engine");
}

void latched_step(const App& app) {
    const std::string hint = hands_free_hint(tray_ptt_key_label(app), dictation_language_display(app));
    {
        auto hud = state<PttState>(app).hud.lock();
        hud->latched = true;
        // The hint changes only on a listening card. One that still says "connecting" keeps its
        // text, while `latched` is recorded either way.
        if (hud->phase == "listening") hud->detail = hint;
    }
    push_hud_state(app);
}

void pause_step(const App& app, std::uint64_t id) {
    diag_log("push-to-talk: paused");
    (void)send_ptt_command(app, pause_command(id));
    const std::uint64_t wall = key_session_wall_clock()();
    show_card_with(app, {"paused", "neutral", "Paused", fmt::format("{} + Space to resume", tray_ptt_key_label(app)), {}},
                   [wall](HudState& hud) {
                       // Folds the running span into `elapsedMs` and empties `startedAt`. With
                       // 2000 ms elapsed, a start at 10000 and a pause at 14500, the total becomes
                       // 6500. A second pause finds no start and adds nothing, and neither does a
                       // wall clock that was set back.
                       if (hud.startedAt) {
                           if (wall > *hud.startedAt) hud.elapsedMs += wall - *hud.startedAt;
                           hud.startedAt.reset();
                       }
                       hud.paused = true;
                       hud.latched = true;
                   });
}

void resume_step(const App& app, std::uint64_t id) {
    diag_log("push-to-talk: resumed");
    (void)send_ptt_command(app, resume_command(id));
    const bool radiology = state<AppState>(app).settings.get().dictation.kind == DictationKind::Radiology;
    const std::uint64_t wall = key_session_wall_clock()();
    show_card_with(app,
                   {"listening", "neutral", radiology ? "Dictating report" : "Listening",
                    hands_free_hint(tray_ptt_key_label(app), dictation_language_display(app)), {}},
                   [wall](HudState& hud) {
                       // `elapsedMs` is kept and only the start of the running span is new. After
                       // 6500 ms, a resume at 20000 and a pause at 21000 give 7500, so the time
                       // spent paused is not counted.
                       hud.paused = false;
                       hud.latched = true;
                       hud.startedAt = wall;
                   });
}

}  // namespace

// Returns a reference to the one shared clock, so assigning to the result replaces it for every
// later start, pause and resume. Reading the time takes two calls: one for the function, one for
// its value.
std::function<std::uint64_t()>& key_session_wall_clock() {
    static std::function<std::uint64_t()> clock = now_unix_ms;
    return clock;
}

std::string hands_free_hint(const std::string& key_label, const std::optional<std::string>& language) {
    return with_language(fmt::format("{} paste \u00b7 {} + Space pause", key_label, key_label), language);
}

std::string listening_hint(bool toggle, const std::string& key_label, const std::optional<std::string>& language) {
    if (toggle) return hands_free_hint(key_label, language);
    return with_language(fmt::format("Release {} to paste", key_label), language);
}

std::optional<std::uint32_t> choose_front_process(std::optional<std::uint32_t> foreground, std::uint32_t own_pid,
                                                  bool bar_had_keyboard, std::uint32_t bar_had_pid,
                                                  const FrontProcess& bar_front) {
    // Process 0 counts as no process. With our own process 400 in front and 812 having had the
    // keyboard before the bar, this test fails and the next line gives 812.
    if (foreground && *foreground != 0 && *foreground != own_pid) return foreground;
    if (bar_had_keyboard) return bar_had_pid;
    // The bar's record is the last resort and counts only when it names a foreign process;
    // otherwise the dictation starts without a target.
    if (bar_front.foreign) return bar_front.pid;
    return std::nullopt;
}

void retarget_front_app_at_stop(const App& app) {
    auto& ptt = state<PttState>(app);
    const std::optional<std::uint32_t> foreground = foreground_process_id(app);
    const std::uint32_t own = app.desk().processes().own_process_id();
    // When our own window is in front, for instance after a click on the bar, the target recorded
    // at the start stays.
    if (foreground && *foreground != own) {
        const std::optional<FrontApp> recorded = ptt.front_app.get();
        // `FrontApp` holds the process id as a signed number, hence the cast before comparing. An
        // equal id skips both the log line and a new name lookup.
        if (!recorded || recorded->pid != static_cast<std::int32_t>(*foreground)) {
            diag_log("push-to-talk: front app changed while recording; pasting there");
            ptt.front_app.set(front_app_of(app, *foreground));
        }
    }
    // Runs even when the application is the same, since the caret may have moved to another field
    // within it.
    note_text_field_start(app);
}

void handle_ptt_event(const App& app, PttEvent event, std::uint64_t id) {
    switch (event) {
        case PttEvent::None: return;
        case PttEvent::Start: start_step(app, id); return;
        case PttEvent::Stop: key_session_stop_step(app, id); return;
        case PttEvent::Cancel:
            (void)send_ptt_command(app, cancel_command(id));
            // The session is no longer recording by the time a cancel arrives, so the bar is
            // refreshed to match instead of being given a card of its own.
            refresh_bar(app);
            return;
        case PttEvent::Busy:
            // Only the detail line changes, so the card of the result being written keeps its
            // phase and title.
            change_card(app, [](HudState& hud) { hud.detail = "Still writing the last report\u2026"; });
            return;
        case PttEvent::Latched: latched_step(app); return;
        case PttEvent::Pause: pause_step(app, id); return;
        case PttEvent::Resume: resume_step(app, id); return;
    }
}

}  // namespace tavo
