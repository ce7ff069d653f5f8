#pragma once
// The core keyboard map and modifier map of an X connection, read in one go: which key
// codes give a key symbol, and which modifier bit a key such as Num Lock sets.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace platform::x11 {

namespace keysym {
inline constexpr std::uint32_t space = 0x0020;
inline constexpr std::uint32_t num_lock = 0xff7f;
inline constexpr std::uint32_t scroll_lock = 0xff14;
inline constexpr std::uint32_t shift_l = 0xffe1, shift_r = 0xffe2;
inline constexpr std::uint32_t control_l = 0xffe3, control_r = 0xffe4;
inline constexpr std::uint32_t meta_l = 0xffe7, meta_r = 0xffe8;
inline constexpr std::uint32_t alt_l = 0xffe9, alt_r = 0xffea;
inline constexpr std::uint32_t super_l = 0xffeb, super_r = 0xffec;
inline constexpr std::uint32_t iso_level3_shift = 0xfe03;
}  // namespace keysym

struct XcbKeymap {
    std::uint8_t min_keycode = 0;
    std::uint8_t per_keycode = 0;
    std::vector<std::uint32_t> keysyms;  // per_keycode columns per key code from min_keycode
    std::uint8_t per_modifier = 0;
    std::vector<std::uint8_t> modifiers;  // per_modifier key codes for each of the 8 modifiers

    static std::optional<XcbKeymap> load(xcb_connection_t* connection) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        XcbKeymap map;
        map.min_keycode = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto keys_cookie = xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count));
        auto mods_cookie = xcb_get_modifier_mapping(connection);
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> keys(
            xcb_get_keyboard_mapping_reply(connection, keys_cookie, nullptr), &std::free);
        std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> mods(
            xcb_get_modifier_mapping_reply(connection, mods_cookie, nullptr), &std::free);
        if (!keys || !mods) return std::nullopt;
        map.per_keycode = keys->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keys.get());
        map.keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(keys.get()));
        map.per_modifier = mods->keycodes_per_modifier;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mods.get());
        map.modifiers.assign(codes, codes + xcb_get_modifier_mapping_keycodes_length(mods.get()));
        return map;
    }

    std::uint32_t keysym_at(std::uint8_t keycode, int column) const {
        if (keycode < min_keycode || column >= per_keycode) return 0;
        const std::size_t index = std::size_t(keycode - min_keycode) * per_keycode + std::size_t(column);
        return index < keysyms.size() ? keysyms[index] : 0;
    }

    bool gives(std::uint8_t keycode, std::uint32_t sym, int columns) const {
        for (int column = 0; column < columns; ++column)
            if (keysym_at(keycode, column) == sym) return true;
        return false;
    }

    // The key codes whose first column gives `sym`; failing that, those whose second does.
    std::vector<std::uint8_t> keycodes_of(std::uint32_t sym) const {
        std::vector<std::uint8_t> out;
        for (int column = 0; column < 2 && out.empty(); ++column) {
            for (std::size_t i = 0; per_keycode && i < keysyms.size() / per_keycode; ++i) {
                const auto keycode = static_cast<std::uint8_t>(min_keycode + i);
                if (keysym_at(keycode, column) == sym) out.push_back(keycode);
            }
        }
        return out;
    }

    // The modifier bit set by a key giving one of `syms`; 0 when no modifier holds such a key.
    std::uint16_t modifier_mask(std::initializer_list<std::uint32_t> syms) const {
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int slot = 0; slot < per_modifier; ++slot) {
                const std::size_t index = std::size_t(modifier) * per_modifier + std::size_t(slot);
                if (index >= modifiers.size() || modifiers[index] == 0) continue;
                for (std::uint32_t sym : syms)
                    if (gives(modifiers[index], sym, per_keycode)) return static_cast<std::uint16_t>(1u << modifier);
            }
        }
        return 0;
    }

    // The modifier bit of a key code, 0 when the key is no modifier.
    std::uint16_t modifier_of_keycode(std::uint8_t keycode) const {
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int slot = 0; slot < per_modifier; ++slot) {
                const std::size_t index = std::size_t(modifier) * per_modifier + std::size_t(slot);
                if (index < modifiers.size() && modifiers[index] == keycode) return static_cast<std::uint16_t>(1u << modifier);
            }
        return 0;
    }
};

}  // namespace platform::x11
