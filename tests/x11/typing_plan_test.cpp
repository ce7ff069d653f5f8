// Typing plans over keyboard maps made from layout names, without a display: characters on
// the layout's own keys (Shift at most), the rest on spare key codes, a text that needs a
// spare the map lacks refused before any key.
#include <gtest/gtest.h>

#include <memory>

#include "platform/x11/typing_plan.h"

namespace {

using platform::x11::PlannedKey;
using platform::x11::plan_typing;

struct Keymaps : ::testing::Test {
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context{xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                       &xkb_context_unref};
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> load(const char* layout) {
        xkb_rule_names names{"evdev", "pc105", layout, "", ""};
        return {xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS), &xkb_keymap_unref};
    }
    xkb_keycode_t key(xkb_keymap* map, const char* name) { return xkb_keymap_key_by_name(map, name); }
};

TEST_F(Keymaps, LayoutKeysWithShiftAtMostElseSpares) {
    auto us = load("us");
    auto fr = load("fr");
    auto gr = load("gr");
    ASSERT_TRUE(us && fr && gr);
    struct Row {
        const char* name;
        xkb_keymap* map;
        std::u32string text;
        std::vector<PlannedKey> keys;
    };
    const auto spare = platform::x11::spare_keycodes(us.get());
    ASSERT_GE(spare.size(), 2u);
    EXPECT_NE(spare.back(), 8u);
    const std::vector<Row> rows{
        {"ASCII on us", us.get(), U"aA1!", {{key(us.get(), "AC01"), false, 0}, {key(us.get(), "AC01"), true, 0},
                                             {key(us.get(), "AE01"), false, 0}, {key(us.get(), "AE01"), true, 0}}},
        {"é on its French key, unmodified", fr.get(), U"é", {{key(fr.get(), "AE02"), false, 0}}},
        {"é on a spare in us", us.get(), U"é", {{spare[0], false, XKB_KEY_eacute}}},
        {"ω on its Greek key", gr.get(), U"ω", {{key(gr.get(), "AB04"), false, 0}}},
        {"the same spare for the same character", us.get(), U"ŧŧ",
         {{spare[0], false, XKB_KEY_tslash}, {spare[0], false, XKB_KEY_tslash}}},
        {"spares in turn", us.get(), U"ŧ€ŧ",
         {{spare[0], false, XKB_KEY_tslash}, {spare[1], false, XKB_KEY_EuroSign}, {spare[0], false, XKB_KEY_tslash}}},
        // Key codes above 255 (evdev has € up there) are out of XTest's reach.
        {"€ on a spare in us", us.get(), U"€", {{spare[0], false, XKB_KEY_EuroSign}}},
        // A code point, not two UTF-16 units: one press.
        {"an emoji", us.get(), U"😀", {{spare[0], false, 0x0100'0000u + 0x1F600}}},
        // The level-3 key gives € on the French map, but only with AltGr: a spare instead.
        {"not with AltGr", fr.get(), U"€", {{platform::x11::spare_keycodes(fr.get())[0], false, XKB_KEY_EuroSign}}},
    };
    for (const Row& row : rows) {
        auto plan = plan_typing(row.map, 0, row.text);
        ASSERT_TRUE(plan) << row.name << ": " << plan.error();
        EXPECT_EQ(plan->keys, row.keys) << row.name;
    }
    auto both = plan_typing(us.get(), 0, U"ŧ€ŧa");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->spares, (std::vector<xkb_keycode_t>{spare[0], spare[1]}));
}

TEST_F(Keymaps, KeypadKeysAreNeverPlanned) {
    auto us = load("us");
    auto plan = plan_typing(us.get(), 0, U"7*");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->keys, (std::vector<PlannedKey>{{key(us.get(), "AE07"), false, 0}, {key(us.get(), "AE08"), true, 0}}));
}

TEST_F(Keymaps, NoSpareMeansRefusedBeforeAnyKey) {
    // A map whose every key code has a layout: nothing can be bound.
    const char* full = R"(xkb_keymap {
        xkb_keycodes { minimum = 8; maximum = 10; <A> = 9; <B> = 10; };
        xkb_types { include "basic" };
        xkb_compat { include "basic" };
        xkb_symbols { key <A> { [ a, A ] }; key <B> { [ b, B ] }; };
    };)";
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> map(
        xkb_keymap_new_from_string(context.get(), full, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS),
        &xkb_keymap_unref);
    ASSERT_TRUE(map);
    EXPECT_TRUE(platform::x11::spare_keycodes(map.get()).empty());
    EXPECT_TRUE(plan_typing(map.get(), 0, U"abBA"));
    auto refused = plan_typing(map.get(), 0, U"abé");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "This text cannot be typed with this keyboard layout");
}

}  // namespace
