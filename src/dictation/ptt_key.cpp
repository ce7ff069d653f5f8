/*
 * Maps a settings text to a dictation key and a key back to its label. Parsing folds a copy of the
 * text and looks it up among the hook key names; what matches none keeps its own spelling as a
 * hotkey text. No text is rejected here, so an empty one becomes an empty hotkey text.
 */
#include "dictation/ptt_key.h"

#include <array>
#include <utility>

#include "settings/hotkey_label.h"
#include "settings/settings_unicode.h"

namespace tavo {

PttKey parse_ptt_key(std::string_view text) {
    std::string folded;
    for (char c : text) {
        if (c == ' ' || c == '-' || c == '_') continue;
        // Only ASCII letters are folded; other bytes pass through. "Right-Alt" and "right_alt"
        // both become "rightalt".
        folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    static constexpr std::array<std::pair<std::string_view, HookKey>, 13> names{{
        {"rightalt", HookKey::RightAlt},     {"altright", HookKey::RightAlt},
        {"rightoption", HookKey::RightAlt},  {"optionright", HookKey::RightAlt},
        {"rightcmd", HookKey::RightWin},     {"rightcommand", HookKey::RightWin},
        {"rightsuper", HookKey::RightWin},   {"metaright", HookKey::RightWin},
        {"rightctrl", HookKey::RightCtrl},   {"rightcontrol", HookKey::RightCtrl},
        {"controlright", HookKey::RightCtrl}, {"rightshift", HookKey::RightShift},
        {"shiftright", HookKey::RightShift},
    }};
    for (const auto& [name, key] : names) {
        if (folded == name) return key;
    }
    // Uses the original text, since the folded copy has lost its case and separators.
    return std::string(trim_white_space(text));
}

std::string ptt_key_label(const PttKey& key) {
    if (const auto* hook = std::get_if<HookKey>(&key)) {
        switch (*hook) {
            case HookKey::RightAlt: return "Right Alt";
            case HookKey::RightWin: return "Right Win";
            case HookKey::RightCtrl: return "Right Ctrl";
            case HookKey::RightShift: return "Right Shift";
        }
    }
    return hotkey_label(std::get<std::string>(key));
}

}  // namespace tavo
