#include "platform/x11/typing_plan.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

namespace platform::x11 {
namespace {

struct Found {
    xkb_keycode_t keycode = 0;
    bool shift = false;
};

// Keypad keys change with Num Lock; their symbols are never planned.
bool is_keypad(xkb_keymap* keymap, xkb_keycode_t key) {
    const char* name = xkb_keymap_key_get_name(keymap, key);
    return name && std::string_view(name).starts_with("KP");
}

// A key giving `sym` at a level reached with no modifier (preferred) or with Shift alone.
std::optional<Found> key_for(xkb_keymap* keymap, xkb_layout_index_t layout, xkb_keysym_t sym) {
    const xkb_mod_index_t shift_index = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    const xkb_mod_mask_t shift = shift_index == XKB_MOD_INVALID ? 0 : (1u << shift_index);
    std::optional<Found> shifted;
    const xkb_keycode_t min = xkb_keymap_min_keycode(keymap);
    // Core X, and so XTest, reaches key codes up to 255 only.
    const xkb_keycode_t max = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255);
    for (xkb_keycode_t key = min; key <= max; ++key) {
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, key);
        if (layouts == 0 || is_keypad(keymap, key)) continue;
        // A key with fewer layouts brings the index into its range, as the server does.
        const xkb_layout_index_t on = layout < layouts ? layout : 0;
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, key, on);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap, key, on, level, &syms) != 1 || syms[0] != sym) continue;
            xkb_mod_mask_t masks[16];
            const std::size_t count = xkb_keymap_key_get_mods_for_level(keymap, key, on, level, masks, 16);
            for (std::size_t i = 0; i < count; ++i) {
                if (masks[i] == 0) return Found{key, false};
                if (masks[i] == shift && !shifted) shifted = Found{key, true};
            }
        }
    }
    return shifted;
}

}  // namespace

xkb_keysym_t keysym_for(char32_t c) { return xkb_utf32_to_keysym(static_cast<std::uint32_t>(c)); }

std::vector<xkb_keycode_t> spare_keycodes(xkb_keymap* keymap) {
    std::vector<xkb_keycode_t> out;
    const xkb_keycode_t min = std::max<xkb_keycode_t>(xkb_keymap_min_keycode(keymap), 9);
    for (xkb_keycode_t key = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255); key >= min; --key)
        if (xkb_keymap_num_layouts_for_key(keymap, key) == 0) out.push_back(key);
    return out;
}

std::expected<TypingPlan, std::string> plan_typing(xkb_keymap* keymap, xkb_layout_index_t layout,
                                                   std::u32string_view text) {
    TypingPlan plan;
    const std::vector<xkb_keycode_t> spares = spare_keycodes(keymap);
    std::map<xkb_keysym_t, std::optional<Found>> known;
    std::size_t next_spare = 0;
    std::vector<xkb_keysym_t> holding(spares.size(), XKB_KEY_NoSymbol);
    for (char32_t c : text) {
        const xkb_keysym_t sym = keysym_for(c);
        if (sym == XKB_KEY_NoSymbol) return std::unexpected(std::string(untypable_text));
        auto [at, added] = known.try_emplace(sym);
        if (added) at->second = key_for(keymap, layout, sym);
        if (at->second) {
            plan.keys.push_back({at->second->keycode, at->second->shift, 0});
            continue;
        }
        if (spares.empty()) return std::unexpected(std::string(untypable_text));
        // A spare that gives the symbol already is pressed again; otherwise the spares take
        // turns, so each keeps its binding as long as possible.
        auto holding_it = std::ranges::find(holding, sym);
        std::size_t index = static_cast<std::size_t>(holding_it - holding.begin());
        if (holding_it == holding.end()) {
            index = next_spare++ % spares.size();
            holding[index] = sym;
        }
        const xkb_keycode_t spare = spares[index];
        plan.keys.push_back({spare, false, sym});
        if (std::ranges::find(plan.spares, spare) == plan.spares.end()) plan.spares.push_back(spare);
    }
    return plan;
}

}  // namespace platform::x11
