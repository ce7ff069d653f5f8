#pragma once
// The bookkeeping of passive key grabs behind global shortcuts, kept apart from the display
// so it can be tested alone: which registration owns each grabbed key and modifier state,
// the lock-key variants of a modifier state, and the pairing of presses with releases.
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "platform/global_shortcuts.h"

namespace platform {

// One passive grab: a key code with an exact modifier state.
struct GrabCombo {
    std::uint8_t keycode = 0;
    std::uint16_t mask = 0;
    auto operator<=>(const GrabCombo&) const = default;
};

// `mask` with every combination of the lock masks added (Caps Lock, Num Lock, Scroll Lock),
// each state once; lock masks of 0 (a lock the keyboard lacks) add nothing.
std::vector<std::uint16_t> lock_variants(std::uint16_t mask, std::span<const std::uint16_t> lock_masks);

// Every key code of the key with every lock variant of the mask.
std::vector<GrabCombo> grab_combos(std::span<const std::uint8_t> keycodes, std::uint16_t mask,
                                   std::span<const std::uint16_t> lock_masks);

// One owner per grab, so releasing one registration never drops another's identical grab.
class GrabOwners {
public:
    // Gives `id` the combos that nobody owns yet. When any is owned by another registration,
    // nothing is given and that owner is returned.
    std::optional<ShortcutId> claim(ShortcutId id, std::span<const GrabCombo> combos);
    // Takes every combo from `id` and returns them.
    std::vector<GrabCombo> release(ShortcutId id);
    std::optional<ShortcutId> owner(GrabCombo combo) const;
    std::vector<GrabCombo> owned_by(ShortcutId id) const;
    // Whether a grabbed key code lies in [first, first + count).
    bool holds_keycode_in(std::uint8_t first, unsigned count) const;

private:
    std::map<GrabCombo, ShortcutId> owners_;
};

// What a keyboard-map change touched, as the display reports it.
struct MappingChange {
    bool whole = false;  // a new keyboard, the modifier map, or key types: anything may move
    std::uint8_t first = 0;  // the key codes whose symbols changed
    unsigned count = 0;
};

// Whether the change calls for grabbing afresh: only when it can move a grabbed key, so a spare
// key code rebound for typing leaves the grabs alone.
bool change_touches_grabs(const MappingChange& change, const GrabOwners& owners);

// Presses paired with their releases by key code: a release carries the modifiers of its own
// moment, so it is matched by the key that went down, not by the combination.
class ShortcutPresses {
public:
    // A press of `keycode` that matched `id`: the id to report, or none while that key is
    // already down (an auto-repeat).
    std::optional<ShortcutId> press(std::uint8_t keycode, ShortcutId id);
    // The key went up: the registration whose press it ends, or none.
    std::optional<ShortcutId> release(std::uint8_t keycode);
    // Keys whose press is still open.
    std::vector<std::uint8_t> held() const;
    // Drops the open presses of a registration that is going away.
    void forget(ShortcutId id);

private:
    std::map<std::uint8_t, ShortcutId> down_;
};

}  // namespace platform
