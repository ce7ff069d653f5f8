#pragma once
// The main window's page loads: each is logged, and a page of the web application that does
// not report its load in time sends the window to the status page with the reason "load".
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/window_ops.h"
#include "shell/app.h"

namespace tavo {

inline constexpr std::chrono::milliseconds watchdog_after_start{45000};
inline constexpr std::chrono::milliseconds watchdog_after_finish{6000};

// Logs "page {}: {}://{}{}"; for a page of the web application counts a started navigation
// and watches it (45 s after its start, 6 s after its finish). Main thread.
void on_main_page_load(const App& app, const std::string& url, platform::PageLoadEvent event);

// After its delay: the status page when no newer navigation began and none reported its load.
void page_load_watchdog(const App& app, const std::string& url, std::uint64_t navigation);

// The page-load report's part of the main window: the watchdog stands down, and a server
// error (500 or more) on a page of the web application sends the window to the status page
// with the reason "server-{}". True when the report ends there: a server error, whatever
// became of it. Main thread.
bool report_main_page_load(const App& app, std::optional<std::uint16_t> status);

}  // namespace tavo
