#pragma once
#include <expected>
#include <string>

#include "settings/settings.h"
#include "shell/app.h"

namespace tavo {

// Builds the tray icon with its menu. Answers whether an icon now exists; an error stops start-up.
std::expected<bool, std::string> build_tray_icon(const App& app, const Settings& settings);

}  // namespace tavo

namespace tavo {

// Sets the tray icon's tooltip once the icon exists (nothing before): inline on the main
// thread, posted and waited for from other threads, skipped once the event loop takes no
// more work. Failures are dropped.
void set_tray_tooltip(const App& app, const std::string& text);

}  // namespace tavo
