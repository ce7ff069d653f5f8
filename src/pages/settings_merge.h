#pragma once
#include "settings/settings.h"

namespace tavo {

// The record `save_settings` applies: the fields the settings page edits taken from the page,
// everything else (the first-run flag, what the tray and the dictation bar keep, the approved
// EMR applications) from the current settings, whatever the page sent for them.
Settings merge_page_settings(const Settings& current, const Settings& page);

}  // namespace tavo
