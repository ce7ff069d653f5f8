#include "dictation/hud_action.h"

#include <fmt/format.h>

#include <functional>
#include <map>
#include <string_view>

#include "dictation/bar_focus.h"
#include "dictation/bar_setters.h"
#include "dictation/bar_view.h"
#include "dictation/dictation_kind.h"
#include "dictation/dictation_reads.h"
#include "dictation/key_session.h"
#include "dictation/key_session_events.h"
#include "dictation/ptt_channel.h"
#include "dictation/ptt_clock.h"
#include "dictation/ptt_commands_build.h"
#include "dictation/ptt_state.h"
#include "platform/delays.h"
#include "settings/apply.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/main_window.h"
#include "shell/status_line.h"

using namespace std::chrono_literals;

namespace tavo {
namespace {

using Value = std::optional<std::string>;

void carry_out(const App& app, PttStep step) {
    handle_ptt_event(app, step.event, step.id);
    publish_recording_flag(app);
}

void main_press(const App& app) {
    auto& ptt = state<PttState>(app);
    if (key_serves_visit(app) && !key_session_active(app)) return;
    if (!ptt.account.get().enabled) return;
    PttStep step;
    {
        auto session = ptt.key_session.lock();
        step = bar_main_press(*session, ptt_clock_ms(ptt));
    }
    carry_out(app, step);
}

void pause_press(const App& app) {
    auto& ptt = state<PttState>(app);
    PttStep step;
    {
        auto session = ptt.key_session.lock();
        if (session->status != KeySessionStatus::Recording) return;
        session->latched = true;
        const bool was_paused = session->paused;
        session->paused = !was_paused;
        step = {was_paused ? PttEvent::Resume : PttEvent::Pause, session->session_id};
    }
    carry_out(app, step);
}

void finish_press(const App& app) {
    auto& ptt = state<PttState>(app);
    PttStep step;
    {
        auto session = ptt.key_session.lock();
        if (session->status != KeySessionStatus::Recording) return;
        session->stop_on_release = false;
        session->status = KeySessionStatus::Writing;
        step = {PttEvent::Stop, session->session_id};
    }
    carry_out(app, step);
}

void cancel_press(const App& app) {
    auto& ptt = state<PttState>(app);
    const HudState hud = ptt.hud.get();
    const bool asks = hud.phase == "listening" || hud.phase == "connecting" || hud.phase == "paused";
    if (key_session_active(app) && asks) {
        ptt.saved_hud.set(hud);
        confirm_dictation_discard(app);
        return;
    }
    discard_dictation_from_bar(app);
}

void keep_dictation(const App& app) {
    auto& ptt = state<PttState>(app);
    const std::optional<HudState> saved = ptt.saved_hud.exchange(std::nullopt);
    if (!saved || ptt.hud.get().phase != "confirm-discard") return;
    show_dictation_card(app, {saved->phase, saved->tone, saved->title, saved->detail, saved->actions});
}

void set_kind(const App& app, const Value& value) {
    if (key_session_active(app)) {
        diag_log("dictation kind: switch refused while recording");
        push_hud_state(app);
        return;
    }
    if (!value) return;
    if (auto kind = parse_dictation_kind(*value)) set_dictation_kind(app, *kind);
}

void set_style(const App& app, const Value& value) {
    const std::optional<std::string> style = value ? parse_dictation_style(*value) : std::nullopt;
    if (!style) return;
    set_hud_style(app, *style);
    diag_log(fmt::format("dictation style: {}", *style));
    (void)send_ptt_command(app, set_style_command(*style));
}

void set_template(const App& app, const Value& value) {
    if (!value) return;
    auto& ptt = state<PttState>(app);
    (void)release_bar_focus(app, false);
    for (const TemplateRef& known : ptt.account.get().templates) {
        if (known.id != *value) continue;
        choose_template(app, known.id);
        set_bar_templates(app, known, std::nullopt);
        break;
    }
    std::optional<std::uint64_t> recording;
    {
        auto session = ptt.key_session.lock();
        if (session->status == KeySessionStatus::Recording) recording = session->session_id;
    }
    (void)send_ptt_command(app, set_template_command(*value, recording));
}

void set_microphone(const App& app, const Value& value) {
    auto& ptt = state<PttState>(app);
    const HudState hud = ptt.hud.get();
    if (phase_is_live(hud.phase)) return;
    const std::optional<std::string> id = value && !value->empty() ? value : std::nullopt;
    std::optional<std::string> label;
    if (id)
        if (auto found = find_microphone(hud.microphones, *id)) label = found->label;
    ptt.chosen_mic_label.set(label);
    (void)send_ptt_command(app, set_microphone_command(id));
    set_microphone_choice(app, id);
}

void mic_preview(const App& app, const Value& value) {
    const bool on = value == "true" && !phase_is_live(state<PttState>(app).hud.get().phase);
    (void)send_ptt_command(app, mic_preview_command(on));
}

void mic_check(const App& app) {
    if (!send_ptt_command(app, mic_check_command())) show_main_window(app, LaunchAction::Open);
}

void new_report(const App& app) {
    set_openable_report(app, std::nullopt);
    (void)send_ptt_command(app, new_report_command());
    set_status(app, "Next dictation starts a new report", true);
}

void set_minimized_setting(const App& app, bool minimized) {
    Settings settings = state<AppState>(app).settings.get();
    if (settings.dictation.barMinimized != minimized) {
        settings.dictation.barMinimized = minimized;
        (void)apply_settings(app, std::move(settings));  // a refusal is logged there
    }
    set_bar_minimized(app, minimized);
}

// The keyboard's give-back with its 120 ms wait never sleeps on the main thread; the worker
// posts the window steps there.
void off_main(const char* name, std::function<void()> work) {
    if (!platform::run_after(0ms, std::move(work), name)) diag_log(fmt::format("{}: could not start", name));
}

void hide_bar_press(const App& app) {
    state<PttState>(app).bar_hidden_by_user.store(true);
    off_main("tavo-bar-hide", [app] {
        close_template_picker(app, true);
        if (!key_session_active(app)) hide_bar(app);
    });
}

void show_bar_press(const App& app) {
    state<PttState>(app).bar_hidden_by_user.store(false);
    if (!key_session_active(app) && !key_serves_visit(app)) show_ready_bar(app);
}

using Handler = std::function<void(const App&, const Value&)>;

const std::map<std::string, Handler, std::less<>>& handlers() {
    static const std::map<std::string, Handler, std::less<>> table = [] {
        std::map<std::string, Handler, std::less<>> t;
        auto plain = [](void (*f)(const App&)) { return [f](const App& app, const Value&) { f(app); }; };
        auto ready = plain(refresh_bar);
        t["main"] = plain(main_press);
        t["pause"] = plain(pause_press);
        t["finish"] = plain(finish_press);
        t["cancel"] = plain(cancel_press);
        t["discardRecording"] = plain(cancel_press);
        t["dictationDiscardConfirm"] = [](const App& app, const Value&) {
            state<PttState>(app).saved_hud.set(std::nullopt);
            discard_dictation_from_bar(app);
        };
        t["dictationKeep"] = plain(keep_dictation);
        t["menu"] = [](const App& app, const Value& value) { resize_bar(app, parse_bar_size(value)); };
        t["drag"] = [](const App& app, const Value&) {
            state<PttState>(app).tracking_moves.store(true);
            window_start_dragging(app);
        };
        for (const char* name : {"discard", "dismiss", "openMicSettings", "openAccessibility", "openInputMonitoring"})
            t[name] = ready;
        t["restore"] = [](const App& app, const Value&) { set_minimized_setting(app, false); };
        t["minimize"] = [](const App& app, const Value&) { set_minimized_setting(app, true); };
        t["openApp"] = [](const App& app, const Value&) { show_main_window(app, LaunchAction::Open); };
        t["openTavo"] = [](const App& app, const Value&) {
            show_main_window(app, LaunchAction::Open);
            refresh_bar(app);
        };
        t["hideBar"] = plain(hide_bar_press);
        t["showBar"] = plain(show_bar_press);
        t["setKind"] = set_kind;
        t["setStyle"] = set_style;
        t["setTemplate"] = set_template;
        t["setMicrophone"] = set_microphone;
        t["micPreview"] = mic_preview;
        t["micCheck"] = plain(mic_check);
        t["newReport"] = plain(new_report);
        t["pickerBlur"] = [](const App& app, const Value&) { close_template_picker(app, false); };
        t["pickerClosed"] = [](const App& app, const Value&) {
            off_main("tavo-picker", [app] { close_template_picker(app, true); });
        };
        t["pickerCollapse"] = [](const App& app, const Value&) {
            off_main("tavo-picker", [app] { (void)release_bar_focus(app, true); });
        };
        return t;
    }();
    return table;
}

}  // namespace

bool dictation_bar_action(const App& app, const std::string& action, const Value& value) {
    const auto& table = handlers();
    auto it = table.find(action);
    if (it == table.end()) return false;
    it->second(app, value);
    return true;
}

}  // namespace tavo
