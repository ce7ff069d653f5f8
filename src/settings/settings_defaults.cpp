/*
 * Names the dictation languages by code and builds the default records, whose values come from the
 * types' own initialisation.
 */
#include "settings/settings.h"

#include <utility>

namespace tavo {

std::optional<std::string_view> dictation_language_name(std::string_view code) {
    static constexpr std::pair<std::string_view, std::string_view> names[] = {
        {"detect", "Auto-detect (switches between languages)"},
        {"eng", "English"},
        {"cmn", "Mandarin (普通话)"},
        {"por", "Portuguese (Português)"},
        {"spa", "Spanish (Español)"},
        {"fra", "French (Français)"},
        {"jap", "Japanese (日本語)"},
    };
    for (const auto& [c, name] : names)
        if (c == code) return name;
    return std::nullopt;
}

Hotkeys default_hotkeys() { return Hotkeys{}; }
DictationSettings default_dictation_settings() { return DictationSettings{}; }
EmrSettings default_emr_settings() { return EmrSettings{}; }

// Each part goes through its own function, the same one its JSON reader starts from, so a missing
// section and a missing field within a section fall back to the same values.
Settings default_settings() {
    Settings s;
    s.hotkeys = default_hotkeys();
    s.dictation = default_dictation_settings();
    s.emr = default_emr_settings();
    return s;
}

}  // namespace tavo
