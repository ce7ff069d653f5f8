#include "dictation/bar_moves.h"

#include <chrono>

#include "dictation/bar_placement.h"
#include "dictation/ptt_state.h"
#include "platform/delays.h"
#include "settings/apply.h"
#include "shell/app_state.h"
#include "shell/bring_to_front.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

constexpr std::chrono::milliseconds save_calm{500};
constexpr std::chrono::milliseconds follow_calm{250};

}  // namespace

void on_bar_moved(const App& app, const platform::WindowFrame& frame) {
    auto* ptt = try_state<PttState>(app);
    if (!ptt || !ptt->tracking_moves.load()) return;
    if (move_is_own(ptt->last_placement.get(), frame.rect.x, frame.rect.y, std::chrono::steady_clock::now())) return;
    ptt->bar_anchor.set(anchor_after_move(frame, ptt->pill_height.get(), ptt->menu_below.load()));
    const std::uint64_t generation = ptt->bar_moves.fetch_add(1) + 1;
    save_bar_position_start(app, generation);
}

void save_bar_position_start(const App& app, std::uint64_t generation) {
    App copy = app;
    (void)platform::run_after(save_calm, [copy, generation] { save_bar_position(copy, generation); });
}

void save_bar_position(const App& app, std::uint64_t generation) {
    auto& ptt = state<PttState>(app);
    if (ptt.bar_moves.load() != generation) return;
    const std::optional<BarAnchor> anchor = ptt.bar_anchor.get();
    if (!anchor) return;
    platform::Framework* fw = app.framework;
    auto monitors =
        platform::run_on_main_and_wait_for<std::vector<platform::Monitor>>(*fw, window_op_deadline, [fw] { return fw->monitors(); });
    if (!monitors) return;
    const std::optional<HudPosition> position = position_to_save(*anchor, *monitors);
    if (!position) return;
    Settings settings = state<AppState>(app).settings.get();
    auto positions = positions_with(settings.dictation.hudPositions, *position);
    if (!positions) return;
    diag_log("dictation box moved; position saved for this screen");
    settings.dictation.hudPositions = std::move(*positions);
    (void)apply_settings(app, std::move(settings));  // a refusal is logged there
}

void on_main_window_focused(const App& app, bool focused) {
    if (auto* ptt = try_state<PttState>(app)) ptt->main_focused.store(focused);
    follow_main_window_start(app);
}

void on_main_window_resized(const App& app) { follow_main_window_start(app); }

void on_main_window_gone(const App& app) { on_main_window_focused(app, false); }

void follow_main_window_start(const App& app) {
    auto* ptt = try_state<PttState>(app);
    if (!ptt) return;
    const std::uint64_t generation = ptt->follow_generation.fetch_add(1) + 1;
    App copy = app;
    (void)platform::run_after(follow_calm, [copy, generation] {
        if (state<PttState>(copy).follow_generation.load() == generation) follow_main_window(copy);
    });
}

}  // namespace tavo
