/*
 * Puts the tray icon on the desktop with a menu built beforehand, keeps its handles in AppState
 * and routes its events to on_menu_event and on_tray_icon_click. Calls to the framework's tray run
 * on the main thread while the caller waits up to a deadline. The TrayRecord is stored only after
 * the icon was shown, and until then set_tray_tooltip does nothing.
 */
#include "shell/tray.h"

#include <atomic>
#include <chrono>
#include <optional>

#include "pages/embedded_assets.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/main_window.h"
#include "shell/tray_commands.h"
#include "shell/tray_menu.h"

namespace tavo {
namespace {

constexpr std::chrono::milliseconds tray_call_deadline{2000};
// Building the icon registers it with the desktop, which may take a moment.
constexpr std::chrono::milliseconds tray_build_deadline{10000};

// Starts as true and is only ever changed to false, so once no tray was found the answer stays
// that way until the program ends.
std::atomic<bool>& tray_seen() {
    static std::atomic<bool> seen{true};
    return seen;
}

}  // namespace

bool tray_available() { return tray_seen().load(); }

std::expected<void, std::string> build_tray_icon(const App& app) {
    using Result = std::expected<void, std::string>;
    TrayMenu menu = build_tray_menu(app);

    App copy = app;
    auto shown = platform::run_on_main_and_wait_for<Result>(
        app.fw(), tray_build_deadline, [copy, id = menu.id, model = std::move(menu.model)]() -> Result {
            auto& system_tray = copy.fw().tray();
            const bool available = system_tray.available();
            // The exchange hands back the earlier value, so the line is logged just once. The icon
            // is still requested afterwards.
            if (!available && tray_seen().exchange(false))
                diag_log("tray: this desktop shows no tray icons; closing the main window quits the program");
            platform::TrayIconSpec spec;
            spec.id = std::string(tray_icon_id);
            spec.png = embedded::tray_picture_png();
            spec.tooltip = std::string(tray_tooltip);
            spec.menu_id = id;
            spec.menu = model;
            spec.menu_on_left_click = false;
            platform::TrayHandlers handlers{
                [copy](const std::string& item_id) { on_menu_event(copy, item_id); },
                [copy](const platform::TrayIconEvent& event) { on_tray_icon_click(copy, event); },
            };
            return system_tray.show_icon(spec, std::move(handlers));
        });
    // There are two layers of failure: an empty outer value means no answer within the deadline,
    // while the inner one carries show_icon's own error.
    if (!shown) return std::unexpected("the tray icon could not be built in time");
    if (!*shown) return std::unexpected(shown->error());

    state<AppState>(app).tray.set(TrayRecord{TrayIconHandle{std::string(tray_icon_id)}, menu.section_mode,
                                             menu.env_staging, menu.env_production});
    return {};
}

void on_tray_icon_click(const App& app, const platform::TrayIconEvent& event) {
    using Event = platform::TrayIconEvent;
    if (event.kind != Event::Kind::Button || event.button != Event::Button::Left) return;
    // A released left button opens the window. Where the desktop reports only whole clicks
    // (Qt: on the press with an XEmbed tray), the click is taken as that release.
    if (event.state == Event::State::Up || event.state == Event::State::Click)
        show_main_window(app, LaunchAction::Open);
}

void set_tray_tooltip(const App& app, const std::string& text) {
    auto* shared = try_state<AppState>(app);
    if (!shared) return;
    // This is a copy, so no lock is held during the wait; the main thread may need the record
    // itself, as in the step posted by refresh_tray_menu.
    std::optional<TrayRecord> tray = shared->tray.get();
    if (!tray) return;
    platform::Framework* fw = app.framework;
    platform::run_on_main_and_wait(*fw, tray_call_deadline,
                                   [fw, id = tray->icon.id, text] { (void)fw->set_tray_tooltip(id, text); });
}

}  // namespace tavo
