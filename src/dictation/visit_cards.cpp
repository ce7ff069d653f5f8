/*
 * Builds what the Visit bar displays from two separately locked records: the recording, which is
 * copied first, and the HUD state, which is then changed under its own lock. The set_ functions go
 * through update_visit_view, so a push carries a fresh clock along with the changed field. Cards
 * take the same copy-then-mirror path through show_card_with. show_visit_setup decides whether the
 * present card stays up or is replaced.
 */
#include "dictation/visit_cards.h"

#include "dictation/bar_view.h"
#include "dictation/ptt_channel.h"
#include "dictation/ptt_commands_build.h"
#include "dictation/visit_clock.h"
#include "shell/tray_menu.h"

namespace tavo {
bool visit_in_hand(VisitStatus status) {
    return status == VisitStatus::Starting || status == VisitStatus::Recording || status == VisitStatus::Saving;
}

std::string visit_template_name(const HudVisit& view) {
    if (!view.template_) return {};
    for (const VisitTemplate& entry : view.templates)
        if (entry.value == *view.template_) return entry.name;
    return {};
}

std::string visit_template_name(const App& app) { return visit_template_name(state<PttState>(app).hud.get().visit); }

void show_visit_card(const App& app, const CardSpec& spec) {
    // Copied before the card callback runs, so the recording's lock is released again before the
    // HUD state is touched.
    const VisitRecording recording = recording_copy(app);
    show_card_with(app, spec, [&recording](HudState& hud) {
        hud.bar = "visit";
        hud.startedAt.reset();
        mirror_the_recording(hud.visit, recording);
    });
}

void show_visit_setup(const App& app) {
    // Processing does not count as in hand, so the set-up card may replace a card about a note
    // still being written.
    if (visit_in_hand(recording_copy(app).status)) {
        auto& ptt = state<PttState>(app);
        const std::string key_label = tray_ptt_key_label(app);
        bool was_visible = false;
        {
            auto hud = ptt.hud.lock();
            // Read before `visible` is set, because show_bar needs to know whether the bar was
            // hidden until now.
            was_visible = hud->visible;
            hud->bar = "visit";
            hud->visible = true;
            if (hud->keyLabel.empty()) hud->keyLabel = key_label;
        }
        push_hud_state(app);
        show_bar(app, was_visible);
        return;
    }
    (void)send_ptt_command(app, visit_setup_command());
    set_visit_audio_ready(app);
    // This reads what an earlier visitSetup event stored. Until one has set `loaded`, `signedIn`
    // is not consulted and the set-up card shows.
    const HudVisit view = state<PttState>(app).hud.get().visit;
    if (view.loaded && !view.signedIn)
        show_visit_card(app, {"error", "neutral", "Sign in to TAVO first", "Open TAVO and sign in.", {"openTavo"}});
    else
        show_visit_card(app, {"setup", "neutral", "", "", {}});
}

void update_visit_view(const App& app, const std::function<void(HudState&)>& change) {
    const VisitRecording recording = recording_copy(app);
    {
        auto hud = state<PttState>(app).hud.lock();
        mirror_the_recording(hud->visit, recording);
        // Runs after the mirroring, so a change sees the fresh clock fields. The lock ends with
        // this block, before the push.
        change(*hud);
    }
    push_hud_state(app);
}

void set_visit_microphone(const App& app, const std::optional<std::string>& microphone) {
    update_visit_view(app, [&](HudState& hud) { hud.visit.microphone = microphone; });
}

void set_visit_audio_ready(const App& app) {
    update_visit_view(app, [](HudState& hud) {
        hud.visit.audioSupport = "ready";
        hud.visit.audioNotice.reset();
    });
}

void set_visit_consented(const App& app, bool consented) {
    update_visit_view(app, [&](HudState& hud) { hud.visit.consented = consented; });
}

void set_visit_note_language(const App& app, std::int64_t note_language) {
    update_visit_view(app, [&](HudState& hud) { hud.visit.noteLanguage = note_language; });
}

void set_visit_template(const App& app, const std::string& value) {
    update_visit_view(app, [&](HudState& hud) { hud.visit.template_ = value; });
}

void set_verify_count(const App& app, std::uint64_t count) {
    update_visit_view(app, [&](HudState& hud) { hud.visit.verifyCount = count; });
}

}  // namespace tavo
