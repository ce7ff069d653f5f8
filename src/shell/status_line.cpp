/*
 * Shows one status text in the log, the tray tooltip and an event to all windows. Each call takes
 * a new generation number, and a delayed clear works only while its number is the latest. Clearing
 * is itself a set_status call with empty text.
 */
#include "shell/status_line.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/delays.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/tray.h"

namespace tavo {

std::string status_tooltip(const std::string& text, const std::optional<std::string>& notice_short_title) {
    if (!text.empty()) return fmt::format("TAVO Desktop: {}", text);
    if (notice_short_title) return fmt::format("TAVO Desktop: {}", *notice_short_title);
    return "TAVO Desktop";
}

void set_status(const App& app, const std::string& text, bool auto_clear) {
    // May be null before AppState is registered; the tooltip and event still go out, but nothing
    // is stored and no clear is scheduled.
    auto* shared = try_state<AppState>(app);
    std::uint64_t generation = 0;
    if (shared) {
        // If one status takes 5 and the next takes 6, the timer of the first finds 6 and leaves
        // the newer text alone.
        generation = shared->status_generation.fetch_add(1) + 1;
        shared->status.set(text);
    }
    if (!text.empty()) diag_log(fmt::format("status: {}", text));

    std::optional<std::string> notice_title;
    if (shared) {
        if (auto notice = shared->hotkey_notice.get()) notice_title = notice->short_title;
    }
    set_tray_tooltip(app, status_tooltip(text, notice_title));

    // The payload is the JSON library's string value; text that is not UTF-8 (a window title,
    // say) gets U+FFFD rather than an exception.
    auto payload = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    app.fw().emit_to_all("tavo-status", payload);

    if (auto_clear && !text.empty() && shared) {
        App copy = app;
        platform::run_after(status_clear_delay, [copy, generation] { clear_status_later(copy, generation); });
    }
}

void clear_status_later(const App& app, std::uint64_t generation) {
    auto* shared = try_state<AppState>(app);
    if (!shared || shared->status_generation.load() != generation) return;
    // Empty text lets the tooltip fall back to a pending hotkey notice or the plain name, and it
    // arms no further timer.
    set_status(app, "", false);
}

}  // namespace tavo
