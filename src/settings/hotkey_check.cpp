#include "settings/hotkey_check.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "dictation/hud_json.h"
#include "dictation/bar_view.h"
#include "dictation/ptt_state.h"
#include "platform/delays.h"
#include "settings/hotkey_notice.h"
#include "settings/hotkeys.h"
#include "settings/other_copy.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/foreground_trigger.h"
#include "shell/status_line.h"
#include "shell/tray_menu.h"

namespace tavo {
namespace {

struct Card {
    std::string phase;
    std::string tone;
    std::string title;
    std::string detail;
    std::vector<std::string> actions;
};

// Puts the card on the bar, sends the bar's view and shows the bar without taking the focus.
void show_card(const App& app, PttState& ptt, const Card& card) {
    const std::string key_label = tray_ptt_key_label(app);
    bool was_visible = false;
    HudState view;
    {
        auto hud = ptt.hud.lock();
        was_visible = hud->visible;
        hud->phase = card.phase;
        hud->tone = card.tone;
        hud->title = card.title;
        hud->detail = card.detail;
        hud->actions = card.actions;
        hud->startedAt.reset();
        hud->visible = true;
        if (hud->keyLabel.empty()) hud->keyLabel = key_label;
        view = *hud;
    }
    emit_hud_state(app, view);
    show_bar(app, was_visible);
}

std::vector<std::string> refused_texts() {
    std::vector<std::string> texts;
    for (const HotkeyFailure& failure : hotkey_failures()) texts.push_back(failure.text);
    return texts;
}

}  // namespace

void start_hotkey_check(const App& app, bool asked) {
    auto* shared = try_state<AppState>(app);
    if (!shared) return;
    const std::uint64_t generation = shared->hotkey_check_generation.fetch_add(1) + 1;
    App copy = app;
    platform::run_after(asked ? hotkey_retry_check_delay : hotkey_check_delay,
                        [copy, asked, generation] { check_hotkeys(copy, asked, generation); });
}

bool dictation_busy(const App& app) {
    auto* ptt = try_state<PttState>(app);
    if (!ptt) return false;
    if (ptt->key_session.lock()->status != KeySessionStatus::Idle) return true;
    auto hud = ptt->hud.lock();
    if (!hud->visible) return false;
    static constexpr std::string_view working[] = {"pick", "paused", "review", "writing", "listening", "connecting"};
    for (std::string_view phase : working)
        if (hud->phase == phase) return true;
    return hud->visit.locked;
}

void check_hotkeys(const App& app, bool asked, std::uint64_t generation) {
    auto& shared = state<AppState>(app);
    if (shared.hotkey_check_generation.load() != generation) return;  // a newer check does the work

    const std::vector<std::string> texts = refused_texts();
    std::optional<std::string> other_copy;
    if (!texts.empty()) other_copy = find_other_copy(app);
    const std::optional<HotkeyNotice> notice = build_hotkey_notice(texts, other_copy);

    bool changed = false;
    {
        auto slot = shared.hotkey_notice.lock();
        changed = notice_changed(*slot, notice);
        *slot = notice;
    }
    if (changed) {
        refresh_tray_menu(app);
        // With no status showing, the tooltip is the notice's (or the plain name without one).
        if (shared.status.get().empty()) set_status(app, "", false);
    }

    auto* ptt = try_state<PttState>(app);
    if (notice) {
        {
            auto reported = shared.reported_hotkeys.lock();
            if (*reported == texts && !asked) return;  // already reported
        }
        diag_log(fmt::format("hotkeys: {}. {}", notice->title, notice->body));
        // A busy bar keeps its view; the reported list stays as it was, so the next check
        // brings the card.
        if (!ptt || dictation_busy(app)) return;
        show_card(app, *ptt, {"hotkeys", "warn", notice->title, notice->body, {"retryHotkeys"}});
        revert_bar_later(app, hotkey_card_time);
        shared.reported_hotkeys.set(texts);
        return;
    }

    bool had_reported = false;
    {
        auto reported = shared.reported_hotkeys.lock();
        had_reported = !reported->empty();
        reported->clear();
    }
    if (!had_reported && !asked) return;
    diag_log("hotkeys: all registered");
    if (ptt) {
        HudState bar = ptt->hud.get();
        const bool go_on = bar.visible ? (bar.phase == "hotkeys" || asked) : asked;
        if (!go_on || dictation_busy(app)) return;
        show_card(app, *ptt, {"info", "ok", "Hotkeys work again", "", {}});
    } else if (!asked) {
        return;
    }
    set_status(app, "Hotkeys ready", true);
    if (ptt) revert_bar_later(app, hotkey_recovery_card_time);
}

}  // namespace tavo
