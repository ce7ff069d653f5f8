#pragma once
#include <expected>
#include <string>

#include "settings/settings.h"
#include "shell/app.h"

namespace tavo {

// Builds the tray icon with its menu. Answers whether an icon now exists; an error stops start-up.
std::expected<bool, std::string> build_tray_icon(const App& app, const Settings& settings);

}  // namespace tavo
