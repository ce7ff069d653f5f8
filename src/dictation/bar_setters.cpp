/*
 * Copies values reported by the engine into the stored bar view and sends that view on to the bar.
 * The template, microphone and style setters change fields under the view lock, release it, then
 * call push_hud_state, which reads the view again. Numbers go straight to the bar as events
 * without touching the view, while the stale test and the timing line only read shared state.
 */
#include "dictation/bar_setters.h"

#include <chrono>

#include <fmt/format.h>

#include "dictation/bar_view.h"
#include "dictation/event_reads.h"
#include "dictation/hud_window.h"
#include "dictation/visit_clock.h"
#include "shell/diag_log.h"

namespace tavo {

void set_bar_templates(const App& app, const std::optional<TemplateRef>& chosen,
                       const std::optional<std::vector<TemplateRef>>& templates) {
    {
        auto hud = state<PttState>(app).hud.lock();
        if (chosen) {
            hud->template_ = chosen;
            hud->byVoice = false;
        }
        // An absent list leaves the menu as it was; a present but empty list clears it.
        if (templates) hud->templates = *templates;
    }
    push_hud_state(app);
}

void set_bar_microphones(const App& app, std::vector<Microphone> list, const std::optional<std::string>& chosen,
                         const std::optional<std::string>& default_label) {
    // Copied before the view lock is taken, so the recording is not fetched while the view is
    // locked.
    const VisitRecording recording = recording_copy(app);
    {
        auto hud = state<PttState>(app).hud.lock();
        hud->microphones = std::move(list);
        hud->microphone = chosen;
        hud->micDefault = default_label;
        mirror_the_recording(hud->visit, recording);
        // Written after the mirror step, so the chosen microphone is the value that stays.
        hud->visit.microphone = chosen;
    }
    push_hud_state(app);
}

void set_hud_style(const App& app, const std::string& style) {
    // The lock is a temporary that ends with this statement, so the push below runs without it.
    state<PttState>(app).hud.lock()->style = style;
    push_hud_state(app);
}

std::optional<Microphone> find_microphone(const std::vector<Microphone>& list, std::string_view id) {
    for (const Microphone& mic : list)
        if (mic.id == id) return mic;
    return std::nullopt;
}

void emit_bar_number(const App& app, std::string_view name, double value) {
    app.fw().emit_to(std::string(bar_label), std::string(name), nlohmann::json(value).dump());
}

bool is_stale_ptt_event(const App& app, bool has_id, std::uint64_t id) {
    if (!has_id) return false;
    auto session = state<PttState>(app).key_session.lock();
    // With session 7 running, an event for 6 is stale and one for 7 is not; once the session is
    // idle, 7 is stale too.
    return session->status == KeySessionStatus::Idle || session->session_id != id;
}

void log_dictation_timing(const App& app, std::string_view label, const nlohmann::json& event) {
    const auto released = state<PttState>(app).released_at.get();
    std::uint64_t since = 0;
    if (released) {
        const auto elapsed = std::chrono::steady_clock::now() - *released;
        // A negative span cast to unsigned would become a huge number, so it stays 0, as it does
        // when no release was noted.
        if (elapsed.count() > 0)
            since = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }
    const std::uint64_t transcript = event_unsigned(event, "transcriptMs").value_or(0);
    diag_log(fmt::format("timing {}: transcript {} ms, {} ms since release", label, transcript, since));
}

}  // namespace tavo
