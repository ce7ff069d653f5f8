#pragma once
// Which key each character of a text is typed with, planned from a keyboard map before the
// first key goes down: a key of the active layout that gives the character with no modifier
// or with Shift alone, else a spare key code (one without any layout) bound to it for the
// time of the typing. A text that needs a spare when there is none is refused whole.
#include <xkbcommon/xkbcommon.h>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace platform::x11 {

inline constexpr std::string_view untypable_text = "This text cannot be typed with this keyboard layout";

struct PlannedKey {
    xkb_keycode_t keycode = 0;
    bool shift = false;
    // For a spare: the symbol it must give when pressed; 0 for a key of the layout.
    xkb_keysym_t bind = 0;
    bool operator==(const PlannedKey&) const = default;
};

struct TypingPlan {
    std::vector<PlannedKey> keys;          // one per code point
    std::vector<xkb_keycode_t> spares;     // every spare the plan binds, to clear afterwards
};

// The symbol that types a code point: the legacy keysym where one exists.
xkb_keysym_t keysym_for(char32_t c);

// Spare key codes of the map, highest first; never 8, which X reserves.
std::vector<xkb_keycode_t> spare_keycodes(xkb_keymap* keymap);

std::expected<TypingPlan, std::string> plan_typing(xkb_keymap* keymap, xkb_layout_index_t layout,
                                                   std::u32string_view text);

}  // namespace platform::x11
