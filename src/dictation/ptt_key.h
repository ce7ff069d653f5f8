#pragma once
// The dictation key as the settings name it: one of four right-hand modifier keys, watched
// by the key hook, or an ordinary hotkey text.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tavo {

enum class HookKey : std::uint8_t { RightAlt = 0, RightWin = 1, RightCtrl = 2, RightShift = 3 };

using PttKey = std::variant<HookKey, std::string>;

// Lower-cased with spaces, "-" and "_" removed, the text may name a hook key; any other text,
// trimmed, stays a hotkey text.
PttKey parse_ptt_key(std::string_view text);

// "Right Alt", "Right Win", "Right Ctrl", "Right Shift", or the hotkey's label.
std::string ptt_key_label(const PttKey& key);

inline bool is_hook_key(const PttKey& key) { return std::holds_alternative<HookKey>(key); }

}  // namespace tavo
