#pragma once
// The main window, label `main`: the service's web application for the current environment,
// always opened through the local status page.
#include <expected>
#include <string>
#include <string_view>

#include "settings/settings.h"
#include "shell/app.h"
#include "shell/launch_actions.h"
#include "shell/web_app.h"

namespace tavo {

inline constexpr std::string_view main_label = "main";
inline constexpr double main_width = 1240;
inline constexpr double main_height = 860;
inline constexpr double main_min_width = 420;
inline constexpr double main_min_height = 520;
inline constexpr int main_build_attempts = 3;

// Shows the main window, building it on a thread of its own when it does not exist; one
// builder at a time.
void show_main_window(const App& app, LaunchAction action);

// When the main window exists: its title for the current environment, and the home address
// (the new-visit address for NewVisit) through the status page. Otherwise nothing.
void navigate_main_home(const App& app, LaunchAction action);

// "TAVO" in production, "TAVO (Staging)" in staging.
std::string main_window_title(Environment environment);

// The title change, carried out on the main thread.
std::expected<void, std::string> set_window_title(const App& app, const std::string& label, const std::string& text);

// The builder thread's body: three attempts (1.5 s and 3 s apart), then the window is shown
// or the lasting status says it could not open. Clears `main_window_opening` at the end.
void main_window_thread(const App& app, Environment environment, LaunchAction action);

// A service address straight into the existing main window (brought to the front); without
// one, Open. Text that does not parse or is not a service address is ignored.
void open_in_main_window(const App& app, std::string_view text);

// Logs "tavo unreachable ({}): {}" and sends an existing main window to the status page with
// the address as target and the reason. The window is not brought to the front. Any thread.
void show_status_page(const App& app, const WebAddress& address, std::string_view reason);

// Registers the microphone grant on the main window's web view; main thread.
void add_mic_permission_handler(const App& app);

}  // namespace tavo
