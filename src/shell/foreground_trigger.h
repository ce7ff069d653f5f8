#pragma once
#include <cstdint>
#include <utility>

#include "shell/app.h"

namespace tavo {

// Whether a usable foreign window is in front at a trigger, and its process id.
struct ForegroundReport {
    bool usable = false;
    std::uint32_t pid = 0;
};

ForegroundReport foreground_at_trigger(const App& app);

}  // namespace tavo
