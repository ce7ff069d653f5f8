#pragma once
// The tray menu of the current state, and the two ways it is brought up to date on the icon:
// a whole new menu, or the three check marks in place.
#include <cstdint>
#include <string>

#include "platform/tray.h"
#include "settings/settings.h"
#include "shell/app.h"
#include "shell/tray_menu_model.h"
#include "shell/tray_record.h"

namespace tavo {

// A built menu, named by an id of its own, and its three check items.
struct TrayMenu {
    std::uint64_t id = 0;
    platform::MenuModel model;
    TrayMenuItemHandle section_mode;
    TrayMenuItemHandle env_staging;
    TrayMenuItemHandle env_production;
};

// What the menu reads, each copied under its own lock, one after another.
TrayMenuInputs tray_menu_inputs(const App& app);

// The menu for the current settings, account, approval, notice and update. Any thread.
TrayMenu build_tray_menu(const App& app);

// Builds a new menu and sets it on the icon; nothing without an icon. Failures leave the
// icon's menu as it was. Any thread.
void refresh_tray_menu(const App& app);

// Sets the marks of section mode and the environment in place. Any thread.
void update_tray_checks(const App& app, Environment environment, bool section_mode);

// Whether dictation has a last report or note to open.
bool has_last_dictation_result(const App& app);

// The dictation key's label from the current settings.
std::string tray_ptt_key_label(const App& app);

}  // namespace tavo
