#pragma once
// Handing the keyboard back from the dictation bar to the application it took it from.
#include <cstdint>

#include "shell/app.h"

namespace tavo {

struct BarFocusRelease {
    bool had = false;       // the bar held the keyboard while a foreign application was in front
    std::uint32_t pid = 0;  // that application's process
};

// The bar does not take the keyboard yet (its picker is not built), so there is never
// anything to give back: {false, 0}.
BarFocusRelease release_bar_focus(const App& app, bool wait);

}  // namespace tavo
