#pragma once
// Display labels of hotkey texts, as shown in menus, replies and notices.
#include <string>
#include <string_view>

namespace tavo {

// The label of one part of a hotkey text: modifier words become Ctrl, Alt, Shift or Win;
// any other part loses leading "Key" and then "Digit" prefixes and is upper-cased.
std::string hotkey_label_part(std::string_view part);

// The label of a hotkey text: Control+Alt+KeyR reads Ctrl+Alt+R. Empty parts are dropped.
std::string hotkey_label(std::string_view text);

}  // namespace tavo
