/*
 * Changes the stored bar view, sends it to the bar window and shows or hides that window. The card
 * and ready steps share one order: raise the generation, fill the view under its lock, push it,
 * then show the bar. The generation lets a delayed revert see that a newer card has replaced the
 * one it was set for. Settings, account and key label are read before the view lock, and pushing
 * and showing come after its release.
 */
#include "dictation/bar_view.h"

#include <fmt/format.h>

#include "dictation/dictation_reads.h"
#include "dictation/hud_json.h"
#include "dictation/hud_window.h"
#include "dictation/ptt_channel.h"
#include "dictation/ptt_commands_build.h"
#include "platform/delays.h"
#include "shell/app_state.h"
#include "shell/foreground_trigger.h"
#include "shell/tray_menu.h"

namespace tavo {
namespace {

bool key_session_idle(PttState& ptt) { return ptt.key_session.lock()->status == KeySessionStatus::Idle; }

}  // namespace

void push_hud_state(const App& app) { emit_hud_state(app, state<PttState>(app).hud.get()); }

void emit_ptt_picker(const App& app, bool open) {
    app.fw().emit_to(std::string(bar_label), "ptt-picker", open ? "true" : "false");
}

void show_bar(const App& app, bool was_visible) {
    auto& ptt = state<PttState>(app);
    // Only a bar that was hidden notes the front process and gets placed; a bar already up keeps
    // its place and the process noted earlier.
    if (!was_visible) {
        // The application the bar comes up over: results and the focus go back there.
        const ForegroundReport front = foreground_at_trigger(app);
        // A pid of 0 means no process was found, and is stored with the flag false.
        ptt.bar_front.set(FrontProcess{front.pid != 0, front.pid});
        place_bar(app, ptt.bar_height.get());
    }
    show_bar_noactivate(app);
}

void show_card_with(const App& app, const CardSpec& spec, const std::function<void(HudState&)>& more) {
    auto& ptt = state<PttState>(app);
    const std::string key_label = tray_ptt_key_label(app);
    // Cancels reverts already waiting: one set at generation 4 finds 5 and does nothing.
    ptt.bar_generation.fetch_add(1);
    bool was_visible = false;
    {
        auto hud = ptt.hud.lock();
        // Read before visible is set below, since show_bar needs to know how the bar was before
        // this card.
        was_visible = hud->visible;
        hud->phase = spec.phase;
        hud->tone = spec.tone;
        hud->title = spec.title;
        hud->detail = spec.detail;
        hud->actions = spec.actions;
        // Runs after the card's own fields are set, so it can override them, but before visible,
        // which stays true whatever it does.
        if (more) more(*hud);
        hud->visible = true;
        // A label already in the view is kept; this only fills an empty one.
        if (hud->keyLabel.empty()) hud->keyLabel = key_label;
    }
    push_hud_state(app);
    show_bar(app, was_visible);
}

void show_dictation_card(const App& app, const CardSpec& spec) { show_card_with(app, spec, {}); }

void confirm_dictation_discard(const App& app) {
    show_dictation_card(app, {"confirm-discard", "warn", "Discard this dictation?",
                              "What you said so far can't be recovered.", {"dictationDiscardConfirm", "dictationKeep"}});
}

void show_ready_bar(const App& app) {
    (void)send_ptt_command(app, mic_preview_command(true));
    auto& ptt = state<PttState>(app);
    const Settings settings = state<AppState>(app).settings.get();
    const bool toggle = settings.dictation.mode == DictationMode::Toggle;
    const std::string key_label = ptt_key_label(parse_ptt_key(settings.dictation.hotkey));
    const std::vector<TemplateRef> templates = ptt.account.get().templates;
    const std::optional<TemplateRef> current = current_template(settings, templates, settings.dictation.kind);

    ptt.bar_generation.fetch_add(1);
    bool was_visible = false;
    {
        auto hud = ptt.hud.lock();
        was_visible = hud->visible;
        hud->bar = "dictation";
        hud->phase = "ready";
        hud->tone = "neutral";
        hud->title = "Ready";
        hud->detail = toggle ? fmt::format("Press {} to start", key_label)
                             : fmt::format("Hold {} to talk, or tap to start", key_label);
        // Clears what an earlier dictation left in the view, so the ready bar shows no running
        // time, pause, buttons or diff.
        hud->startedAt.reset();
        hud->elapsedMs = 0;
        hud->paused = false;
        hud->latched = false;
        hud->actions.clear();
        hud->diff.clear();
        hud->hold = !toggle;
        hud->keyLabel = key_label;
        // With no current template, the view keeps its earlier template and byVoice mark.
        if (current) {
            hud->template_ = current;
            hud->byVoice = false;
        }
        hud->visible = true;
    }
    push_hud_state(app);
    show_bar(app, was_visible);
}

// Leaves the generation alone, so a waiting revert can still run after a hide; refresh_bar then
// decides afresh whether the bar belongs on screen.
void hide_bar(const App& app) {
    auto& ptt = state<PttState>(app);
    ptt.tracking_moves.store(false);
    (void)send_ptt_command(app, mic_preview_command(false));
    {
        auto hud = ptt.hud.lock();
        hud->visible = false;
        hud->actions.clear();
    }
    push_hud_state(app);
    hide_bar_window(app);
}

bool bar_wanted(const App& app) {
    auto& ptt = state<PttState>(app);
    return ptt.account.get().enabled && !key_serves_visit(app) && !ptt.bar_hidden_by_user.load() &&
           !ptt.main_in_front.load();
}

void refresh_bar(const App& app) {
    if (bar_wanted(app) && key_session_idle(state<PttState>(app)))
        show_ready_bar(app);
    else
        hide_bar(app);
}

void revert_bar_later(const App& app, std::chrono::milliseconds delay) {
    // Without the dictation state there is nothing to revert, so no timer is set.
    auto* ptt = try_state<PttState>(app);
    if (!ptt) return;
    const std::uint64_t generation = ptt->bar_generation.load();
    App copy = app;
    (void)platform::run_after(delay, [copy, generation] {
        auto& ptt = state<PttState>(copy);
        // Both tests are needed: a newer card changes the generation, while a running session must
        // keep its view even if the number is the same.
        if (ptt.bar_generation.load() != generation || !key_session_idle(ptt)) return;
        refresh_bar(copy);
    });
}

void set_openable_report(const App& app, std::optional<std::string> visit) {
    auto& ptt = state<PttState>(app);
    const bool openable = visit.has_value();
    // The exchange stores the new visit and returns the old one in a single step, so the
    // comparison below uses exactly the value that was replaced.
    const bool was_openable = ptt.last_report_visit.exchange(std::move(visit)).has_value();
    ptt.hud.lock()->canOpen = openable;
    push_hud_state(app);
    // Going from one visit to another keeps the report openable, so the tray menu is rebuilt only
    // when that yes or no changes.
    if (openable != was_openable) refresh_tray_menu(app);
}

}  // namespace tavo
