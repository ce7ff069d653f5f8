#include "platform/shortcut_grabs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace platform {
namespace {

constexpr std::uint16_t shift = 1, lock = 2, control = 4, mod1 = 8, mod2 = 16, mod3 = 32, mod5 = 128;

TEST(LockVariants, AddEveryCombinationOfTheLockKeys) {
    struct Case {
        const char* name;
        std::uint16_t mask;
        std::vector<std::uint16_t> locks;
        std::vector<std::uint16_t> variants;
    };
    const Case cases[] = {
        {"Caps, Num on Mod2, Scroll on Mod5", control | mod1, {lock, mod2, mod5},
         {12, 12 | lock, 12 | mod2, 12 | lock | mod2, 12 | mod5, 12 | lock | mod5, 12 | mod2 | mod5,
          12 | lock | mod2 | mod5}},
        {"Num Lock on Mod3, no Scroll Lock", control, {lock, mod3, 0}, {4, 4 | lock, 4 | mod3, 4 | lock | mod3}},
        {"no lock keys at all", shift, {0, 0, 0}, {shift}},
        {"two locks on one modifier", 0, {lock, lock, mod2}, {0, lock, mod2, lock | mod2}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint16_t> expected = c.variants;
        std::ranges::sort(expected);
        EXPECT_EQ(lock_variants(c.mask, c.locks), expected) << c.name;
    }
}

TEST(GrabCombos, CoverEveryKeyCodeOnce) {
    const std::array<std::uint8_t, 3> keycodes{27, 90, 27};
    const std::array<std::uint16_t, 1> locks{lock};
    const std::vector<GrabCombo> expected{{27, control}, {27, control | lock}, {90, control}, {90, control | lock}};
    EXPECT_EQ(grab_combos(keycodes, control, locks), expected);
}

TEST(GrabOwners, KeepOneOwnerPerCombination) {
    GrabOwners owners;
    const std::vector<GrabCombo> ctrl_alt_r{{27, control | mod1}, {27, control | mod1 | lock}};
    const std::vector<GrabCombo> ctrl_alt_v{{55, control | mod1}, {55, control | mod1 | lock}};
    // Shares one variant with ctrl_alt_r: the whole claim is refused.
    const std::vector<GrabCombo> overlapping{{27, control | mod1 | lock}, {27, control | mod1 | lock | mod2}};

    EXPECT_EQ(owners.claim(1, ctrl_alt_r), std::nullopt);
    EXPECT_EQ(owners.claim(2, ctrl_alt_v), std::nullopt);
    EXPECT_EQ(owners.claim(3, overlapping), std::optional<ShortcutId>(1));
    EXPECT_EQ(owners.owner({27, control | mod1 | lock | mod2}), std::nullopt) << "a refused claim takes nothing";
    EXPECT_EQ(owners.claim(1, ctrl_alt_r), std::nullopt) << "claiming one's own again is no clash";

    // Releasing a refused registration drops nobody's grab.
    EXPECT_TRUE(owners.release(3).empty());
    EXPECT_EQ(owners.owner({27, control | mod1}), std::optional<ShortcutId>(1));

    EXPECT_EQ(owners.release(1), ctrl_alt_r);
    EXPECT_EQ(owners.owner({27, control | mod1}), std::nullopt);
    EXPECT_EQ(owners.owned_by(2), ctrl_alt_v);
    EXPECT_EQ(owners.claim(3, overlapping), std::nullopt) << "free again once its owner let go";
}

TEST(ShortcutPresses, PairReleasesWithPressesByKey) {
    ShortcutPresses presses;
    EXPECT_EQ(presses.press(27, 1), std::optional<ShortcutId>(1));
    EXPECT_EQ(presses.press(27, 1), std::nullopt) << "auto-repeat";
    EXPECT_EQ(presses.press(27, 2), std::nullopt) << "the key is still down under other modifiers";
    EXPECT_EQ(presses.release(37), std::nullopt) << "Ctrl let go first is no release of the hotkey";
    EXPECT_EQ(presses.release(27), std::optional<ShortcutId>(1));
    EXPECT_EQ(presses.release(27), std::nullopt) << "one release per press";
    EXPECT_EQ(presses.press(27, 1), std::optional<ShortcutId>(1)) << "a new press after the release";

    presses.press(55, 2);
    EXPECT_EQ(presses.held(), (std::vector<std::uint8_t>{27, 55}));
    presses.forget(1);
    EXPECT_EQ(presses.held(), (std::vector<std::uint8_t>{55}));
}

}  // namespace
}  // namespace platform
