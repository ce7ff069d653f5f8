/*
 * Turns engine events into changes of the visit record, the bar's cards and the note's hand-over.
 * State and note events without an id are dropped, while an error without one still shows its
 * card. A visit usually goes from Starting to Recording on the first recording phase, to Saving
 * when it is stopped, to Processing on uploading, waiting or writing, and to Idle when its note
 * arrives. The recording's lock is released before a card is shown, because showing a card reads
 * the same record again.
 */
#include "dictation/visit_engine_events.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "dictation/bar_view.h"
#include "dictation/call_audio.h"
#include "dictation/event_reads.h"
#include "dictation/ptt_channel.h"
#include "dictation/ptt_clock.h"
#include "dictation/ptt_commands_build.h"
#include "dictation/ptt_state.h"
#include "dictation/visit_cards.h"
#include "dictation/visit_clock.h"
#include "dictation/visit_control.h"
#include "dictation/visit_errors.h"
#include "dictation/visit_state.h"
#include "settings/hotkey_label.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/status_line.h"

namespace tavo {
namespace {

using nlohmann::json;

// A missing key and a value the reader rejects both end as an empty list, so callers cannot tell
// them apart.
template <typename T, typename Read>
std::vector<T> event_list(const json& event, std::string_view key, Read read) {
    const json* value = event_member(event, key);
    if (!value) return {};
    return read(*value).value_or(std::vector<T>{});
}

// Compares the template's value, not its display name. No choice at all counts as not found.
bool has_template(const std::vector<VisitTemplate>& templates, const std::optional<std::string>& value) {
    if (!value) return false;
    for (const VisitTemplate& entry : templates)
        if (entry.value == *value) return true;
    return false;
}

void on_setup(const App& app, const json& event) {
    std::vector<VisitTemplate> templates = event_list<VisitTemplate>(event, "templates", read_visit_templates);
    std::vector<Microphone> microphones = event_list<Microphone>(event, "microphones", read_microphones);
    std::vector<NoteLanguage> languages = event_list<NoteLanguage>(event, "noteLanguages", read_note_languages);
    const bool signed_in = event_bool(event, "signedIn").value_or(false);
    const std::optional<std::string> microphone = event_text(event, "microphone");
    const std::optional<std::int64_t> note_language = event_signed(event, "noteLanguage");
    const bool consent = event_bool(event, "consent").value_or(false);
    const std::optional<std::string> locale = event_text(event, "locale");
    const std::optional<std::string> offered = event_text(event, "template");

    // The stored setting wins, then the engine's offer, then the first entry, but the first two
    // count only if the list contains them. With "a" stored, "b" offered and a list of "c" and
    // "b", the choice is "b". An empty list leaves no choice.
    const std::optional<std::string> stored = state<AppState>(app).settings.get().dictation.visitTemplate;
    std::optional<std::string> chosen;
    if (has_template(templates, stored))
        chosen = stored;
    else if (has_template(templates, offered))
        chosen = offered;
    else if (!templates.empty())
        chosen = templates.front().value;

    update_visit_view(app, [&](HudState& hud) {
        HudVisit& view = hud.visit;
        view.loaded = true;
        view.signedIn = signed_in;
        // A choice already in the view survives a repeated set-up while the list still has it.
        // This test has to come before the next line, which moves the list away.
        if (!has_template(templates, view.template_)) view.template_ = chosen;
        view.templates = std::move(templates);
        view.microphones = std::move(microphones);
        view.microphone = microphone;
        view.noteLanguages = std::move(languages);
        view.noteLanguage = note_language;
        view.consent = consent;
        // A missing locale keeps the previous one, unlike the microphone and note language above,
        // which are reset to none when the event lacks them.
        if (locale) view.locale = locale;
    });
}

// A visit the program gave up (the watchdog, a discard) or replaced by a newer one.
bool given_up(const VisitRecording& recording, std::uint64_t id) {
    return recording.id != id || recording.status == VisitStatus::Idle;
}

void on_state(const App& app, std::uint64_t id, const json& event) {
    const std::optional<std::string> phase = event_text(event, "phase");
    if (!phase) return;
    auto& visits = state<VisitState>(app);
    const std::uint64_t now = now_unix_ms();
    if (*phase == "recording" || *phase == "paused") {
        const bool recording_phase = *phase == "recording";
        bool stale = false;
        bool live = false;
        {
            auto recording = visits.recording.lock();
            // Three outcomes follow: a stale visit is discarded at the engine, a live one gets its
            // clock and card updated, and one that is neither (already Saving or Processing) is
            // left as it is.
            stale = given_up(*recording, id);
            live = !stale && (recording->status == VisitStatus::Starting || recording->status == VisitStatus::Recording);
            if (live && recording_phase) {
                if (recording->status == VisitStatus::Starting) {
                    recording->status = VisitStatus::Recording;
                    // The carried dictation time is added only on the change from Starting. A
                    // carriedMs of 4000 is therefore counted once, even if later resumes send the
                    // "recording" phase again.
                    recording->elapsed_ms += event_unsigned(event, "carriedMs").value_or(0);
                }
                recording->paused = false;
                // Starts a new stretch after a pause. On a repeated "recording" phase the stretch
                // already running is kept, so no time is lost.
                start_the_clock(*recording, now);
            } else if (live && recording->status == VisitStatus::Recording && !recording->paused) {
                // Banks the stretch at the moment of the pause, so the paused time does not enter
                // the total.
                recording->paused = true;
                stop_the_clock(*recording, now);
            }
        }
        // Nobody could stop a recording the program no longer shows: the engine lets it go.
        if (stale) {
            (void)send_ptt_command(app, visit_discard_command(id));
            return;
        }
        // The same visit already saving keeps its saving card.
        if (!live) return;
        const std::string name = visit_template_name(app);
        if (!recording_phase) return show_visit_card(app, {"paused", "neutral", "Paused", name, {}});
        // The microphone warning takes the place of the template name, as the card has a single
        // detail line.
        const bool fell_back = event_bool(event, "fellBack").value_or(false);
        return show_visit_card(app, {"recording", "neutral", "Recording visit",
                                     fell_back ? "Chosen microphone not found: recording with the default one" : name,
                                     {}});
    }
    if (*phase == "uploading") {
        // Moves the record on only when it is still Saving. When "writing" follows "uploading",
        // the visit is already Processing and just the card changes.
        to_processing(app, id);
        show_visit_card(app, {"uploading", "neutral", "Uploading the recording…", visit_template_name(app), {}});
    } else if (*phase == "waiting") {
        to_processing(app, id);
        show_visit_card(app, {"waiting", "warn", "Waiting for the connection…",
                              "The recording is kept on this computer and sent once you're online.", {}});
    } else if (*phase == "writing") {
        to_processing(app, id);
        // The id check keeps a late phase of an earlier visit from replacing the current visit's
        // note id.
        if (recording_copy(app).id == id) visits.note_visit_id.set(event_text(event, "visitId"));
        show_visit_card(app, {"writing", "neutral", "Note is being written…",
                              fmt::format("{} · you can keep working", visit_template_name(app)), {}});
        set_status(app, "Visit saved: writing the note", true);
    } else if (*phase == "discarded") {
        // Has no effect on the record if the visit is already idle or another id has taken its
        // place.
        finish_visit(app, id);
        stop_call_audio(app, id);
        refresh_bar(app);
    }
}

void on_error(const App& app, std::optional<std::uint64_t> id, const json& event) {
    // A missing code becomes "failed", the same entry that unknown codes fall back to.
    const std::string code = event_text(event, "code").value_or("failed");
    if (id) finish_visit(app, *id);
    // Has to be stored before show_visit_error runs, since that function looks here to decide
    // whether a review can be offered. An event without a visitId keeps the one already known.
    if (auto visit_id = event_text(event, "visitId")) state<VisitState>(app).note_visit_id.set(std::move(visit_id));
    diag_log(fmt::format("visit error: {}", code));
    // A late error of an earlier visit leaves the current visit's call audio alone.
    if (id) stop_call_audio(app, *id);
    show_visit_error(app, code);
}

void on_note(const App& app, std::uint64_t id, const json& event) {
    auto& visits = state<VisitState>(app);
    {
        auto recording = visits.recording.lock();
        // Checking and finishing under one lock lets a note be taken once: a repeated visitNote
        // finds the visit Idle and returns, as does a note for a visit that a newer one has
        // replaced.
        if (recording->status != VisitStatus::Processing || recording->id != id) return;
        finish_visit(*recording, id, now_unix_ms());
    }
    const std::optional<std::string> visit_id = event_text(event, "visitId");
    const std::uint64_t count = event_unsigned(event, "verifyCount").value_or(0);
    const std::optional<std::string> text = event_text(event, "text");
    visits.note_visit_id.set(visit_id);
    // The text is held for pasting only when nothing needs checking. With a count of 3 it stays
    // empty and the card below offers just the review. A missing verifyCount counts as 0.
    visits.note_text.set(count == 0 ? text : std::nullopt);
    diag_log(fmt::format("visit: note ready ({} value(s) to verify)", count));
    set_verify_count(app, count);

    const Settings settings = state<AppState>(app).settings.get();
    if (count > 0) {
        const std::string values = count == 1 ? std::string("1 value") : fmt::format("{} values", count);
        show_visit_card(app, {"check", "warn", fmt::format("Note ready · {} to check", values),
                              "Review in TAVO before it goes into the chart.", {"reviewVisit"}});
        set_status(app, fmt::format("Last note: {} to check in TAVO", values), false);
        // The generation is read after the card is shown, so it includes that card's own change.
        // Read earlier, it would no longer match and the timer would do nothing. The other two
        // branches arm no timer, so their cards stay up with their paste or insert action.
        visit_hud_timer(app, visit_setup_return, state<PttState>(app).bar_generation.load());
    } else if (settings.emr.enabled) {
        // Set before the card appears, so the visit is already known when its insert action can be
        // used.
        set_send_visit(app, visit_id);
        show_visit_card(app, {"emr", "ok", "Insert the note into the EMR?",
                              fmt::format("Click the chart, then {}", hotkey_label(settings.emr.hotkey)),
                              {"reviewVisit", "insertEmr"}});
        set_status(app, "Note ready: insert into the EMR?", true);
    } else {
        show_visit_card(app, {"ready", "ok", "Note ready", visit_template_name(app), {"reviewVisit", "pasteNote"}});
        set_status(app, "Note ready", true);
    }
}

}  // namespace

void on_visit_event(const App& app, std::string_view type, std::optional<std::uint64_t> id, const json& event) {
    // Without a VisitState the event is ignored, since the handlers below rely on that state being
    // there.
    if (!try_state<VisitState>(app)) return;
    if (type == "visitSetup") {
        on_setup(app, event);
    } else if (type == "visitState") {
        if (id) on_state(app, *id, event);
    } else if (type == "visitError") {
        on_error(app, id, event);
    } else if (type == "visitNote") {
        if (id) on_note(app, *id, event);
    } else if (type == "visitNoteLanguage") {
        // A missing "ok" counts as a refusal too. Asking for the set-up again brings back the
        // engine's own note language, which on_setup writes over the one the view shows.
        if (event_bool(event, "ok") != true) (void)send_ptt_command(app, visit_setup_command());
    }
}

}  // namespace tavo
