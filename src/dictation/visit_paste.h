#pragma once
// The visit note's paste into the application it was recorded for.
#include <cstdint>
#include <optional>
#include <string>

#include "shell/app.h"

namespace tavo {

// Pastes the note into the focused field of `target_pid` (none: it is only copied) and shows
// the outcome on the Visit bar. Worker threads only.
void paste_outcome_on_bar(const App& app, const std::string& note, std::optional<std::uint32_t> target_pid);

}  // namespace tavo
