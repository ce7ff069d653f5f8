/*
 * Detects web application pages that never report that they loaded. Two counters in AppState drive
 * it: one numbers the started navigations, the other holds the newest number whose load was
 * reported. Each start or finish event arms a timer carrying its navigation number, and the timer
 * acts only if that number is still current and unreported.
 */
#include "shell/page_watchdog.h"

#include <fmt/format.h>

#include "platform/delays.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/main_window.h"
#include "shell/web_app.h"
#include "shell/web_app_address.h"

namespace tavo {

void on_main_page_load(const App& app, const std::string& url, platform::PageLoadEvent event) {
    const bool started = event == platform::PageLoadEvent::started;
    auto address = parse_web_address(url);
    diag_log(fmt::format("page {}: {}://{}{}", started ? "started" : "finished", address ? address->scheme : "",
                         address ? address->host : "", address ? address->path : ""));
    if (!address || !is_web_app_address(*address)) return;

    auto& shared = state<AppState>(app);
    // With the counter at 4, a start moves it to 5 and watches 5; the matching finish reads 5
    // without counting, so both timers watch the same navigation.
    std::uint64_t navigation = started ? shared.main_navigation.fetch_add(1) + 1 : shared.main_navigation.load();
    auto delay = started ? watchdog_after_start : watchdog_after_finish;
    App copy = app;
    std::string watched = address->text;
    (void)platform::run_after(delay, [copy, watched, navigation] { page_load_watchdog(copy, watched, navigation); });
}

void page_load_watchdog(const App& app, const std::string& url, std::uint64_t navigation) {
    auto& shared = state<AppState>(app);
    if (shared.main_navigation.load() != navigation) return;
    if (shared.loaded_navigation.load() >= navigation) return;
    if (auto address = parse_web_address(url)) show_status_page(app, *address, "load");
}

bool report_main_page_load(const App& app, std::optional<std::uint16_t> status) {
    auto& shared = state<AppState>(app);
    // Stored before the status is examined, so a server error also stands the watchdog down and
    // cannot be followed by a "load" status page.
    shared.loaded_navigation.store(shared.main_navigation.load());
    if (!status || *status < 500) return false;

    auto current = app.fw().window_ops().current_url(std::string(main_label));
    // The report still ends here when the address cannot be read; there is just no page to name on
    // the status page.
    if (!current) return true;
    auto address = parse_web_address(*current);
    if (address && is_web_app_address(*address)) show_status_page(app, *address, fmt::format("server-{}", *status));
    return true;
}

}  // namespace tavo
