#pragma once
#include <optional>
#include <string>

#include "shell/app.h"

namespace tavo {

// The clipboard's current plain text; none when it holds none or cannot be read in time.
std::optional<std::string> read_clipboard_text(const App& app);

}  // namespace tavo
