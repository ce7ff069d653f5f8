/*
 * Builds, places, shows and hides the bar window, carrying each window operation to the main
 * thread with a deadline. Placement runs in two stages: `place_bar` picks a monitor and stores an
 * anchor in `PttState`, then `apply_bar_geometry` reads that anchor back and works out the
 * rectangle and the menu side. The second stage can therefore run alone when only the size
 * changes, but it does nothing until an anchor is stored. When `PttState` is not there, both
 * placement steps return at once.
 */
#include "dictation/hud_window.h"

#include <fmt/format.h>

#include <chrono>
#include <string>

#include "dictation/bar_placement.h"
#include "pages/page_address.h"
#include "shell/app_state.h"
#include "shell/bring_to_front.h"
#include "shell/diag_log.h"
#include "shell/process_values.h"

namespace tavo {
namespace {

const std::string label(bar_label);

// Window work runs on the main thread; from a worker it is posted and waited for.
template <class R>
std::optional<R> on_main(const App& app, std::function<R()> work) {
    // An empty result means the work gave no answer within `window_op_deadline`. Callers hand over
    // lambdas that capture by value, so the work never refers to a caller's stack frame.
    return platform::run_on_main_and_wait_for<R>(app.fw(), window_op_deadline, std::move(work));
}


}  // namespace

platform::WindowSpec bar_window_spec() {
    platform::WindowSpec spec;
    spec.label = label;
    spec.url = local_page_url("hud.html");
    spec.title = "TAVO dictation";
    spec.width = bar_logical_width;
    spec.height = 76;
    // A card's attributes: frameless, hidden, above everything on every desktop, out of the
    // taskbar, never focused. Unlike a card the program resizes it as its menu opens.
    spec.visible = false;
    spec.decorations = false;
    spec.shadow = false;
    spec.transparent = true;
    spec.always_on_top = true;
    spec.on_all_workspaces = true;
    spec.skip_taskbar = true;
    spec.focus = false;
    spec.focusable = false;
    spec.resizable = true;
    return spec;
}

void build_ptt_hud_thread(const App& app) { build_ptt_hud(app); }

void build_ptt_hud(const App& app) {
    using Result = std::expected<void, std::string>;
    platform::Framework* fw = app.framework;
    // Two layers of failure: the outer optional is empty when the deadline passed, and the inner
    // `expected` carries the framework's own error. The outer one must be tested before `*built`
    // is read.
    auto built = on_main<Result>(app, [fw] { return fw->create_window(bar_window_spec()); });
    if (!built) {
        diag_log(fmt::format("could not build the dictation HUD: {}", "the main thread did not build the window in time"));
        return;
    }
    if (!*built) {
        diag_log(fmt::format("could not build the dictation HUD: {}", built->error()));
        return;
    }
    diag_log(fmt::format("startup: dictation HUD built (+{} ms)", elapsed_ms()));
}

void place_bar(const App& app, std::optional<double> content_height) {
    auto* ptt = try_state<PttState>(app);
    if (!ptt) return;
    const double height = content_height ? *content_height : ptt->bar_height.get();
    platform::Framework* fw = app.framework;
    // Wraps the optional so that "no monitor found" stays distinct from "the main thread did not
    // answer", which `on_main` reports as an empty outer optional.
    struct Screen {
        std::optional<platform::Monitor> monitor;
    };
    auto screen = on_main<Screen>(app, [fw] {
        if (!fw->window_exists(label)) return Screen{};
        const std::vector<platform::Monitor> monitors = fw->monitors();
        if (auto pointer = fw->pointer_position())
            if (auto monitor = monitor_at_point(monitors, pointer->x, pointer->y)) return Screen{monitor};
        // Reached when the pointer's position is unknown or lies on none of the monitors; the
        // centre of the window then decides.
        if (auto frame = fw->window_frame(label)) {
            const platform::PixelRect& r = frame->rect;
            // Widening to 64 bits keeps the sum signed, which matters on a monitor left of the
            // primary one: x = -1920 and width = 400 give a centre of -1720.
            const auto cx = static_cast<std::int32_t>(r.x + static_cast<std::int64_t>(r.width) / 2);
            const auto cy = static_cast<std::int32_t>(r.y + static_cast<std::int64_t>(r.height) / 2);
            if (auto monitor = monitor_at_point(monitors, cx, cy)) return Screen{monitor};
        }
        return Screen{};
    });
    if (!screen || !screen->monitor) return;
    const std::vector<HudPosition> positions = state<AppState>(app).settings.get().dictation.hudPositions;
    const BarAnchor anchor = choose_bar_anchor(*screen->monitor, ptt->pill_height.get(), positions);
    // Stored before the call below, because `apply_bar_geometry` takes the anchor from `PttState`
    // and not as an argument.
    ptt->bar_anchor.set(anchor);
    apply_bar_geometry(app, height, usable_scale(screen->monitor->scale));
}

void apply_bar_geometry(const App& app, double content_height, double scale) {
    auto* ptt = try_state<PttState>(app);
    if (!ptt) return;
    const std::optional<BarAnchor> anchor = ptt->bar_anchor.get();
    if (!anchor) return;
    const double pill = ptt->pill_height.get();
    const double width = ptt->bar_width.get();
    platform::Framework* fw = app.framework;
    const auto monitors = on_main<std::vector<platform::Monitor>>(app, [fw] { return fw->monitors(); });
    if (!monitors) return;
    const BarGeometry geometry = bar_geometry(*anchor, content_height, pill, width, scale, *monitors);
    // `exchange` stores the new side and returns the old one in a single step, so the page is told
    // only when the side flips, not on every resize.
    if (ptt->menu_below.exchange(geometry.menu_below) != geometry.menu_below)
        emit_ptt_menu_side(app, geometry.menu_below);
    // Records the requested position and its time before the window moves, so the record is
    // already there when the move takes effect. It stands even if the move below fails, as that
    // result is dropped.
    ptt->last_placement.set(BarPlacement{geometry.rect.x, geometry.rect.y, std::chrono::steady_clock::now()});
    (void)on_main<bool>(app, [fw, rect = geometry.rect] { return fw->set_window_rect(label, rect).has_value(); });
}

void emit_ptt_menu_side(const App& app, bool below) {
    // The payload is JSON text, so the inner quotes belong to it: the page receives a JSON string.
    app.fw().emit_to(label, "ptt-menu-side", below ? "\"below\"" : "\"above\"");
}

void show_bar_noactivate(const App& app) {
    platform::Framework* fw = app.framework;
    (void)on_main<bool>(app, [fw] { return fw->show_without_activation(label).has_value(); });
}

void hide_bar_window(const App& app) {
    platform::Framework* fw = app.framework;
    (void)on_main<bool>(app, [fw] { return fw->hide_window(label).has_value(); });
}

}  // namespace tavo
