#pragma once
// The one way every settings change takes effect.
#include <expected>
#include <string>

#include "settings/settings.h"
#include "shell/app.h"

namespace tavo {

// Normalises the record, registers the hotkeys that changed, writes "settings.json", stores the
// record and refreshes what depends on it; the error text says why it was not applied.
std::expected<void, std::string> apply_settings(const App& app, Settings settings);

}  // namespace tavo
