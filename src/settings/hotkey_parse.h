#pragma once
// Hotkey texts as the settings store them ("Control+Alt+R"): the parsed combination that is
// grabbed and matched, the comparison tokens that keep the dictation box hotkey apart, and
// that check itself.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/global_shortcuts.h"
#include "settings/settings.h"

namespace tavo {

// Modifier words and one key joined by "+", in any order, any letter case, blanks around
// parts allowed and empty parts skipped. Modifiers: Control, Ctrl, CommandOrControl,
// CmdOrCtrl; Alt, Option; Shift; Super, Meta, Cmd, Command. Keys: letters and digits (also
// as KeyR and Digit5), F1 to F24, Space, Enter, Tab, the arrows and the other named keys.
// The error is a sentence that callers embed in their own messages.
std::expected<platform::KeyCombination, std::string> parse_hotkey(std::string_view text);

// The comparison form of one part, already trimmed and lower-cased.
std::string hotkey_token(std::string_view part);

// The comparison form of a hotkey text: its parts trimmed, ASCII lower-cased and mapped
// (alt/option, control/ctrl, super/meta/cmd/command; leading "key" and "digit" removed),
// sorted by bytes. CommandOrControl is not Control here.
std::vector<std::string> hotkey_tokens(std::string_view text);

// "The dictation box key is already used for {}. Pick another one." when the box hotkey
// has the tokens of the open, paste, dictation or (while on) Send to EMR hotkey.
std::optional<std::string> box_hotkey_conflict(const Settings& settings);

}  // namespace tavo
