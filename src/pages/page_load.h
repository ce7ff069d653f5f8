#pragma once
// What hangs on a service page's load report in `main`: the watchdog stands down, a server
// error goes to the status page, a visit being recorded is declared lost, the page engine is
// installed, and the tray hint is handed over once per installation.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app.h"

namespace tavo {

inline constexpr std::string_view tray_hint_log_line = "first run: menu bar / tray hint shown";

// The body of `page_loaded` from `main`, with the page's HTTP status when it knew one. Main
// thread; every failure in it is silent towards the page.
void page_loaded(const App& app, std::optional<std::uint16_t> status);

// The steps after the report for a page that loaded without a server error: the visit check,
// the end of a dictation the old page's engine held, the engine and the tray hint, in this
// order. Main thread.
void after_page_report(const App& app);

// A visit that was starting or recording is declared lost: its running stretch is closed
// (unless another thread changed the visit meanwhile), it becomes idle, the playback-audio
// capture stops and the bar shows "lost". A visit saving or uploading is left alone.
void check_visit_lost(const App& app);

// The engine bundle handed to the main window's page when it shows the production or the
// staging web-app host; any other page gets none. A failed hand-over is ignored.
void install_page_engine(const App& app);

// Copies the stored engine script and hands it to the main web view for evaluation; the
// script's own result is not awaited.
std::expected<void, std::string> inject_engine(const App& app);

// "window.__tavoDesktopTrayHint && window.__tavoDesktopTrayHint('data:image/png;base64,{}', 'windows')"
std::string tray_hint_script();

// Once per installation: the tray hint handed to the main web view, the line logged and
// `trayHintShown` set and written. A failed hand-over is tried again at the next report.
void hand_over_tray_hint(const App& app);

}  // namespace tavo
