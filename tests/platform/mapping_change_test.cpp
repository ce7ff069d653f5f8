// A keyboard-map change calls for grabbing afresh only when it can move a grabbed key.
#include <gtest/gtest.h>

#include <array>

#include "platform/shortcut_grabs.h"

namespace {

using platform::MappingChange;

TEST(MappingChange, OnlyChangesOverAGrabbedKeyCodeCount) {
    platform::GrabOwners owners;
    const std::array<std::uint8_t, 1> v{55};
    const std::array<std::uint16_t, 1> locks{0x02};
    auto combos = platform::grab_combos(v, 0x0c, locks);
    ASSERT_FALSE(owners.claim(1, combos));
    struct Row {
        const char* name;
        MappingChange change;
        bool grab_again;
    };
    const std::vector<Row> rows{
        {"a spare rebound", {false, 255, 1}, false},
        {"the key before", {false, 54, 1}, false},
        {"the key after", {false, 56, 10}, false},
        {"the grabbed key", {false, 55, 1}, true},
        {"a range over it", {false, 8, 248}, true},
        {"nothing", {false, 0, 0}, false},
        {"a new keyboard or modifier map", {true, 0, 0}, true},
    };
    for (const Row& row : rows) EXPECT_EQ(platform::change_touches_grabs(row.change, owners), row.grab_again) << row.name;
    owners.release(1);
    EXPECT_FALSE(platform::change_touches_grabs({false, 55, 1}, owners)) << "no grabs left";
}

}  // namespace
