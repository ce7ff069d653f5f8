#include "dictation/engine_events.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "dictation/bar_setters.h"
#include "dictation/bar_view.h"
#include "dictation/dictation_errors.h"
#include "dictation/dictation_reads.h"
#include "dictation/dictation_results.h"
#include "dictation/event_reads.h"
#include "dictation/key_session_stop.h"
#include "dictation/ptt_channel.h"
#include "dictation/ptt_commands_build.h"
#include "dictation/ptt_state.h"
#include "dictation/selection_copy.h"
#include "dictation/visit_events.h"
#include "dictation/visit_state.h"
#include "settings/apply.h"
#include "settings/key_watch.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/settings_changed.h"
#include "shell/tray_commands.h"
#include "shell/tray_menu.h"

namespace tavo {
namespace {

using nlohmann::json;

const char* on_off(bool on) { return on ? "on for this account" : "off"; }

std::optional<std::vector<TemplateRef>> event_templates(const json& event) {
    const json* value = event_member(event, "templates");
    return value ? read_template_refs(*value) : std::nullopt;
}

std::optional<TemplateRef> event_template(const json& event) {
    const json* value = event_member(event, "template");
    return value ? read_template_ref(*value) : std::nullopt;
}

// The first two steps of hiding the bar: no more move tracking, and the level preview off.
void stop_mic_preview(const App& app) {
    state<PttState>(app).tracking_moves.store(false);
    (void)send_ptt_command(app, mic_preview_command(false));
}

void on_ready(const App& app, const json& event) {
    auto& ptt = state<PttState>(app);
    const bool signed_in = event_bool(event, "signedIn").value_or(false);
    const bool enabled = event_bool(event, "enabled").value_or(false);
    std::vector<TemplateRef> templates = event_templates(event).value_or(std::vector<TemplateRef>{});
    const std::optional<std::string> language = event_text(event, "language");
    std::optional<std::string> account = event_text(event, "account");
    if (account && account->empty()) account.reset();
    const bool visit = event_bool(event, "visit").value_or(false);
    const std::optional<std::string> style = event_text(event, "style");

    bool account_changed = false;
    bool enabled_changed = false;
    {
        auto info = ptt.account.lock();
        enabled_changed = info->enabled != enabled;
        account_changed = !info->known || enabled_changed || info->templates != templates ||
                          info->language != language || info->account_id != account;
        info->templates = templates;
        info->language = language;
        info->account_id = account;
        info->known = true;
        info->signed_in = signed_in;
        info->enabled = enabled;
    }
    if (enabled_changed) diag_log(fmt::format("radiology dictation {}", on_off(enabled)));
    diag_log(fmt::format("dictation account: signed in {}, radiology dictation {}, {} templates", signed_in, enabled,
                         templates.size()));

    {
        auto hud = ptt.hud.lock();
        hud->templates = templates;
        if (style && parse_dictation_style(*style)) hud->style = *style;
    }
    push_hud_state(app);

    bool visit_changed = false;
    if (auto* visits = try_state<VisitState>(app)) visit_changed = visits->visit_mode.exchange(visit) != visit;
    ptt.account_visit_mode.store(visit);
    if (visit_changed) diag_log(fmt::format("visit mode {}", on_off(visit)));

    const BarMode chosen_bar = state<AppState>(app).settings.get().dictation.bar;
    {
        auto hud = ptt.hud.lock();
        hud->bars = visit && enabled;
        hud->bar = visit && (!enabled || chosen_bar == BarMode::Visit) ? "visit" : "dictation";
        hud->wide = visit;
    }
    push_hud_state(app);

    if (visit) (void)send_ptt_command(app, visit_setup_command());

    // The idle bar.
    const HudState view = ptt.hud.get();
    if (bar_wanted(app) && !view.visible) {
        show_ready_bar(app);
    } else if (view.visible && !enabled && !key_serves_visit(app) && (view.phase.empty() || view.phase == "ready")) {
        stop_mic_preview(app);
    }

    if (visit_changed || account_changed) {
        restart_key_watch(app);
        refresh_tray_menu(app);
        emit_settings_changed(app);
    }

    // The dictation guide once, the first time dictation is on for a user not yet onboarded.
    if (enabled && !state<AppState>(app).settings.get().dictation.onboarded) {
        bool expected = false;
        if (ptt.guide_reopened.compare_exchange_strong(expected, true)) {
            Settings settings = state<AppState>(app).settings.get();
            settings.dictation.onboarded = true;
            if (auto applied = apply_settings(app, std::move(settings)); !applied)
                diag_log(fmt::format("dictation: onboarding not saved: {}", applied.error()));
            open_dictation_guide(app);
        }
    }
}

void on_session(const App& app, const json& event) {
    auto& ptt = state<PttState>(app);
    ptt.last_guard.set(std::nullopt);
    ptt.last_macro.set(std::nullopt);
    ptt.word_for_word_record.set(std::nullopt);
    ptt.pending_edit.set(std::nullopt);
    if (ptt.last_report_visit.get()) set_openable_report(app, std::nullopt);
    const std::optional<TemplateRef> chosen = event_template(event);
    const std::optional<std::vector<TemplateRef>> templates = event_templates(event);
    {
        auto hud = ptt.hud.lock();
        hud->template_ = chosen;
        hud->byVoice = false;
        if (templates) hud->templates = *templates;
    }
    push_hud_state(app);
}

// "Editing {n} selected line{s}" for a selection captured at the start.
std::optional<std::string> captured_selection_title(const std::optional<std::string>& selection) {
    if (!selection) return std::nullopt;
    return selection_title(selection_line_count(*selection));
}

void on_state(const App& app, const json& event) {
    const std::optional<std::string> phase = event_text(event, "phase");
    if (!phase) return;
    const bool by_voice = event_bool(event, "byVoice").value_or(false);
    if (*phase == "editing") {
        show_rewriting_card(app);
    } else if (*phase == "filling") {
        log_dictation_timing(app, "transcript", event);
        show_writing_card(app, event_template(event), by_voice);
    } else if (*phase == "finishing") {
        show_writing_card(app, event_template(event), by_voice);
    } else if (*phase == "listening") {
        auto& ptt = state<PttState>(app);
        const KeySession session = *ptt.key_session.lock();
        if (session.status == KeySessionStatus::Recording && session.paused) return;
        const Settings settings = state<AppState>(app).settings.get();
        const bool fell_back = ptt.mic_fell_back.exchange(false);
        const std::optional<TemplateRef> current = ptt.hud.get().template_;
        show_listening_card(app, captured_selection_title(ptt.captured_selection.get()),
                            settings.dictation.kind == DictationKind::Radiology, fell_back, ptt.chosen_mic_label.get(),
                            settings.dictation.mode == DictationMode::Hold, session.latched, tray_ptt_key_label(app),
                            current ? std::optional<std::string>(current->name) : std::nullopt);
    }
}

void on_saved(const App& app, const json& event) {
    const bool ok = event_bool(event, "ok").value_or(false);
    const std::optional<std::string> visit_id = event_text(event, "visitId");
    const std::uint64_t save_ms = event_unsigned(event, "saveMs").value_or(0);
    diag_log(fmt::format("dictated report {} ({} ms)", ok ? "saved" : "not saved", save_ms));
    if (visit_id) set_openable_report(app, visit_id);
}

void on_error(const App& app, const json& event, std::optional<std::uint64_t> id) {
    const std::string code = event_text(event, "code").value_or("connection");
    auto& ptt = state<PttState>(app);
    if (id) {
        bool ended = false;
        {
            auto session = ptt.key_session.lock();
            ended = session->status == KeySessionStatus::Idle || session->session_id != *id;
            if (!ended) session->status = KeySessionStatus::Idle;  // recording or writing with this id
        }
        if (ended) {
            diag_log(fmt::format("dictation error after it ended: {}", code));
            return;
        }
    }
    publish_recording_flag(app);
    diag_log(fmt::format("dictation error: {}", code));
    show_dictation_error(app, code);
}

void on_cap(const App& app, std::uint64_t id) {
    bool stop = false;
    {
        auto session = state<PttState>(app).key_session.lock();
        if (session->status == KeySessionStatus::Recording && session->session_id == id) {
            session->status = KeySessionStatus::Writing;
            stop = true;
        }
    }
    if (stop) key_session_stop_step(app, id);
    publish_recording_flag(app);
}

void on_microphones(const App& app, const json& event) {
    std::vector<Microphone> list = read_optional_microphones(event_member(event, "microphones")).value_or(std::vector<Microphone>{});
    const std::optional<std::string> chosen = event_text(event, "microphone");
    const std::optional<std::string> default_label = event_text(event, "defaultLabel");
    if (chosen) {
        if (auto found = find_microphone(list, *chosen)) state<PttState>(app).chosen_mic_label.set(found->label);
    }
    set_bar_microphones(app, std::move(list), chosen, default_label);
}

void on_level(const App& app, const json& event, std::string_view name) {
    if (auto level = event_number(event, "level")) emit_bar_number(app, name, *level);
}

}  // namespace

std::optional<std::uint64_t> ptt_event_id(const json& event) { return event_unsigned(event, "id"); }

void handle_ptt_event_message(const App& app, const json& event) {
    auto* ptt = try_state<PttState>(app);
    if (!ptt) return;
    const auto now = std::chrono::steady_clock::now();
    ptt->engine_heard_dictation.set(now);
    const std::string type = event_text(event, "type").value_or("");
    if (type.starts_with("visit")) {
        if (auto* visits = try_state<VisitState>(app)) visits->engine_heard_at.set(now);
    }
    const std::optional<std::uint64_t> id = ptt_event_id(event);

    if (type.starts_with("visit")) {
        handle_visit_event(app, type, id.has_value(), id.value_or(0), event);
    } else if (type == "ready") {
        on_ready(app, event);
    } else if (type == "session") {
        on_session(app, event);
    } else if (type == "state") {
        on_state(app, event);
    } else if (type == "level") {
        on_level(app, event, "ptt-level");
    } else if (type == "micLevel") {
        on_level(app, event, "ptt-mic-level");
    } else if (type == "result") {
        handle_dictation_result(app, id.has_value(), id.value_or(0), event);
        publish_recording_flag(app);
    } else if (type == "saved") {
        on_saved(app, event);
    } else if (type == "error") {
        on_error(app, event, id);
    } else if (type == "cap") {
        if (id) on_cap(app, *id);
    } else if (type == "style") {
        if (auto style = event_text(event, "style"); style && parse_dictation_style(*style)) set_hud_style(app, *style);
        if (event_member(event, "error")) diag_log("dictation: Smart / Word for word not saved");
    } else if (type == "maintenance") {
        if (auto enabled = event_bool(event, "enabled")) {
            ptt->hud.lock()->maintenance = *enabled;
            push_hud_state(app);
        }
    } else if (type == "templateSet") {
        set_bar_templates(app, event_template(event), event_templates(event));
    } else if (type == "microphones") {
        on_microphones(app, event);
    } else if (type == "micFallback") {
        diag_log("dictation: chosen microphone not found, using the default one");
        ptt->mic_fell_back.store(true);
    } else if (type == "micChecked") {
        std::string result = "ok";
        if (event_bool(event, "ok") != true) result = event_text(event, "code").value_or("microphone");
        ptt->mic_check_result.set(std::move(result));
        emit_settings_changed(app);
    }
}

}  // namespace tavo
