#include "pages/settings_merge.h"

namespace tavo {

Settings merge_page_settings(const Settings& current, const Settings& page) {
    // Start from the current record, so a field the page does not own is kept by default.
    Settings merged = current;
    merged.version = page.version;
    merged.environment = page.environment;
    merged.hotkeys.open = page.hotkeys.open;
    merged.hotkeys.paste = page.hotkeys.paste;
    merged.sectionMode = page.sectionMode;
    merged.stripSectionHeadings = page.stripSectionHeadings;
    merged.noteTtlMinutes = page.noteTtlMinutes;
    merged.restoreDelayMs = page.restoreDelayMs;
    merged.onboarded = page.onboarded;
    merged.dictation.hotkey = page.dictation.hotkey;
    merged.dictation.mode = page.dictation.mode;
    merged.dictation.hudHotkey = page.dictation.hudHotkey;
    merged.emr.enabled = page.emr.enabled;
    merged.emr.hotkey = page.emr.hotkey;
    merged.emr.emr = page.emr.emr;
    return merged;
}

}  // namespace tavo
