#pragma once
// What the shell keeps of the tray once the icon exists: the icon and the three check items of
// the menu now set on it. Handles are plain ids that the framework resolves, so copies can be
// used outside the lock.
#include <cstdint>
#include <string>

namespace tavo {

struct TrayIconHandle {
    std::string id;  // "tavo"
    bool operator==(const TrayIconHandle&) const = default;
};

// One item of one built menu. Every rebuild makes a new menu, so the menu id tells a current
// item from one of a menu that has been replaced.
struct TrayMenuItemHandle {
    std::uint64_t menu = 0;
    std::string id;  // "section-mode", "env-staging", "env-production"
    bool operator==(const TrayMenuItemHandle&) const = default;
};

struct TrayRecord {
    TrayIconHandle icon;
    TrayMenuItemHandle section_mode_item;
    TrayMenuItemHandle env_staging_item;
    TrayMenuItemHandle env_production_item;
};

}  // namespace tavo
