#include "platform/shortcut_grabs.h"

#include <algorithm>
#include <set>

namespace platform {

std::vector<std::uint16_t> lock_variants(std::uint16_t mask, std::span<const std::uint16_t> lock_masks) {
    std::set<std::uint16_t> out{mask};
    for (std::uint16_t lock : lock_masks) {
        if (lock == 0) continue;
        std::set<std::uint16_t> with = out;
        for (std::uint16_t variant : out) with.insert(static_cast<std::uint16_t>(variant | lock));
        out = std::move(with);
    }
    return {out.begin(), out.end()};
}

std::vector<GrabCombo> grab_combos(std::span<const std::uint8_t> keycodes, std::uint16_t mask,
                                   std::span<const std::uint16_t> lock_masks) {
    std::vector<GrabCombo> combos;
    const std::vector<std::uint16_t> masks = lock_variants(mask, lock_masks);
    std::set<std::uint8_t> seen;
    for (std::uint8_t keycode : keycodes) {
        if (!seen.insert(keycode).second) continue;
        for (std::uint16_t variant : masks) combos.push_back({keycode, variant});
    }
    return combos;
}

std::optional<ShortcutId> GrabOwners::claim(ShortcutId id, std::span<const GrabCombo> combos) {
    for (const GrabCombo& combo : combos) {
        auto it = owners_.find(combo);
        if (it != owners_.end() && it->second != id) return it->second;
    }
    for (const GrabCombo& combo : combos) owners_[combo] = id;
    return std::nullopt;
}

std::vector<GrabCombo> GrabOwners::release(ShortcutId id) {
    std::vector<GrabCombo> taken = owned_by(id);
    for (const GrabCombo& combo : taken) owners_.erase(combo);
    return taken;
}

std::optional<ShortcutId> GrabOwners::owner(GrabCombo combo) const {
    auto it = owners_.find(combo);
    if (it == owners_.end()) return std::nullopt;
    return it->second;
}

std::vector<GrabCombo> GrabOwners::owned_by(ShortcutId id) const {
    std::vector<GrabCombo> out;
    for (const auto& [combo, owner] : owners_)
        if (owner == id) out.push_back(combo);
    return out;
}

bool GrabOwners::holds_keycode_in(std::uint8_t first, unsigned count) const {
    for (const auto& [combo, owner] : owners_)
        if (combo.keycode >= first && combo.keycode - first < static_cast<int>(count)) return true;
    return false;
}

bool change_touches_grabs(const MappingChange& change, const GrabOwners& owners) {
    return change.whole || owners.holds_keycode_in(change.first, change.count);
}

std::optional<ShortcutId> ShortcutPresses::press(std::uint8_t keycode, ShortcutId id) {
    if (down_.contains(keycode)) return std::nullopt;
    down_[keycode] = id;
    return id;
}

std::optional<ShortcutId> ShortcutPresses::release(std::uint8_t keycode) {
    auto it = down_.find(keycode);
    if (it == down_.end()) return std::nullopt;
    ShortcutId id = it->second;
    down_.erase(it);
    return id;
}

std::vector<std::uint8_t> ShortcutPresses::held() const {
    std::vector<std::uint8_t> out;
    for (const auto& [keycode, id] : down_) out.push_back(keycode);
    return out;
}

void ShortcutPresses::forget(ShortcutId id) {
    std::erase_if(down_, [id](const auto& entry) { return entry.second == id; });
}

}  // namespace platform
