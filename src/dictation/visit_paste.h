#pragma once
// The visit note's paste into the application it was recorded for.
#include <cstdint>
#include <optional>
#include <string>

#include "shell/app.h"

namespace tavo {

// Delivers the note to `target_pid` and shows the outcome on the Visit bar. The paste into
// another application's focus is not built for visit notes yet: the note is only copied for
// the user ("Note copied", logged as Copied(NotPasted)); nothing is typed.
void paste_outcome_on_bar(const App& app, const std::string& note, std::optional<std::uint32_t> target_pid);

}  // namespace tavo
