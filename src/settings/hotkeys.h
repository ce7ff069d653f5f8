#pragma once
#include <optional>
#include <string>

#include "settings/settings.h"
#include "shell/app.h"

namespace tavo {

struct HotkeyRegistration {
    // Set when registration went through: how many hotkeys another program holds.
    struct Registered {
        unsigned taken = 0;
    };
    std::optional<Registered> registered;
    std::string error;  // the reason when the hotkey texts themselves cannot be used
};

// Registers the global hotkeys of `settings`. Nothing when no registration was attempted.
std::optional<HotkeyRegistration> register_hotkeys(const App& app, const Settings& settings);

}  // namespace tavo
