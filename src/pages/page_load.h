#pragma once
#include <cstdint>
#include <optional>

#include "shell/app.h"

namespace tavo {

// A service page reported its load in `main`, with its HTTP status when it knew one: the
// watchdog stands down, a server error goes to the status page, a starting visit is declared
// lost, the engine is installed and the tray hint handed over once.
void page_loaded(const App& app, std::optional<std::uint16_t> status);

}  // namespace tavo
