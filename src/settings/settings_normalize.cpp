#include "settings/settings_normalize.h"

#include <algorithm>

#include "settings/settings_unicode.h"

namespace tavo {

Settings normalize_settings(Settings s) {
    s.noteTtlMinutes = std::clamp<std::uint64_t>(s.noteTtlMinutes, 1, 240);
    s.restoreDelayMs = std::clamp<std::uint64_t>(s.restoreDelayMs, 150, 5000);
    if (is_blank(s.dictation.hotkey)) s.dictation.hotkey = default_dictation_settings().hotkey;
    if (is_blank(s.dictation.hudHotkey)) s.dictation.hudHotkey = default_dictation_settings().hudHotkey;
    const std::string& language = s.dictation.language;
    if (language != "account" && std::ranges::find(dictation_language_codes, language) == dictation_language_codes.end())
        s.dictation.language = "account";
    if (is_blank(s.emr.hotkey)) s.emr.hotkey = default_emr_settings().hotkey;
    if (std::ranges::find(emr_product_keys, s.emr.emr) == emr_product_keys.end()) s.emr.emr = "other";
    return s;
}

}  // namespace tavo
