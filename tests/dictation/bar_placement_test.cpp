/*
 * Checks the arithmetic that turns stored positions into an anchor, an anchor into a window
 * rectangle, and a moved window back into a stored position. Stored values are logical pixels
 * relative to a monitor's work area, while anchors and rectangles are physical pixels on the whole
 * desktop. The anchor is the bar's right edge and the pill's bottom. The functions get monitors,
 * positions and times as arguments, so the tables need no fake app.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dictation/bar_placement.h"

using platform::Monitor;
using platform::PixelRect;
using tavo::BarAnchor;
using tavo::HudPosition;

namespace {

// The key is later built from the name and the top left corner of rect, whereas positions are
// measured from work, so tests need to set the two apart.
Monitor monitor(std::string name, PixelRect rect, PixelRect work, double scale) {
    Monitor m;
    m.name = std::move(name);
    m.rect = rect;
    m.work_area = work;
    m.scale = scale;
    return m;
}

// One 1920 × 1080 screen with a 40 px panel at the bottom, and a second one to its right.
const Monitor left_screen = monitor("screen", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0);
// An origin away from zero, a work area that starts at y 30 and a scale of 1.5 expose any formula
// that forgets one of them.
const Monitor right_screen = monitor("HDMI-1", {1920, 0, 2560, 1440}, {1920, 30, 2560, 1410}, 1.5);

TEST(BarConversions, TruncateRoundAndSaturate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Truncation goes towards zero and rounding takes halves away from it: -2.5 gives -2 and -3.
    // NaN becomes 0 and values out of range stop at the limits. The lowest one is written as
    // -2147483647 - 1 because 2147483648 does not fit an int.
    struct Case {
        double value;
        std::int32_t truncated;
        std::int32_t rounded;
    } cases[] = {
        {nan, 0, 0},
        {3e9, 2147483647, 2147483647},
        {-3e9, -2147483647 - 1, -2147483647 - 1},
        {-2.7, -2, -3},
        {2.5, 2, 3},
        {-2.5, -2, -3},
        {1e308, 2147483647, 2147483647},
        {-1e308, -2147483647 - 1, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(tavo::to_i32(c.value), c.truncated);
        EXPECT_EQ(tavo::round_i32(c.value), c.rounded);
    }
    // Zero, negative, NaN and infinite scales all count as 1, which keeps later products and
    // divisions by the scale finite.
    for (double bad : {0.0, -1.0, nan, std::numeric_limits<double>::infinity()}) EXPECT_EQ(tavo::usable_scale(bad), 1.0);
    EXPECT_EQ(tavo::usable_scale(1.25), 1.25);
}

TEST(BarMonitors, KeysAndPointLookup) {
    EXPECT_EQ(tavo::monitor_key(left_screen), "screen@0,0");
    EXPECT_EQ(tavo::monitor_key(right_screen), "HDMI-1@1920,0");
    // A monitor without a name is called "screen" in its key, and a negative origin keeps its
    // signs.
    EXPECT_EQ(tavo::monitor_key(monitor("", {-1280, -200, 1280, 1024}, {}, 1)), "screen@-1280,-200");

    const std::vector<Monitor> both{left_screen, right_screen};
    EXPECT_EQ(tavo::monitor_at_point(both, 1919, 1079)->name, "screen");
    EXPECT_EQ(tavo::monitor_at_point(both, 1920, 0)->name, "HDMI-1");  // right and bottom edges are outside
    EXPECT_FALSE(tavo::monitor_at_point(both, 100, 1080));
    EXPECT_FALSE(tavo::monitor_at_point({}, 0, 0));

    const std::vector<HudPosition> stored{{"a@0,0", 1, 2}, {"b@0,0", 3, 4}, {"a@0,0", 5, 6}};
    // With a key stored twice the first entry wins, so x is 1 and not 5.
    EXPECT_EQ(tavo::find_hud_position(stored, "a@0,0")->x, 1);
    EXPECT_FALSE(tavo::find_hud_position(stored, "c@0,0"));
}

TEST(BarAnchorChoice, StoredPositionOnlyWhenTheWholeBarFits) {
    struct Case {
        const char* what;
        Monitor screen;
        double pill;
        std::vector<HudPosition> stored;
        // The default is 10 logical px from the right and 128 below the top of the work area, so
        // scale 1.5 gives 1920 - 15 and 192. A stored 100, 500 there gives 150 + 1176 and 750. The
        // pill must fit entirely: x 1136 ends exactly at 1920 and is kept, 1137 is not, and a
        // bottom at 75 would put its top at -1.
        BarAnchor expected;
    } cases[] = {
        {"default corner at 1.0", left_screen, 76, {}, {1910, 128}},
        {"default corner at 1.5", monitor("screen", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.5), 76, {}, {1905, 192}},
        {"default corner at 1.25", monitor("screen", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.25), 76, {}, {1907, 160}},
        {"default corner at 2", monitor("screen", {0, 0, 3840, 2160}, {0, 0, 3840, 2120}, 2), 76, {}, {3820, 256}},
        {"work area offset by a top panel", monitor("screen", {0, 0, 1920, 1080}, {0, 30, 1920, 1050}, 1), 76, {},
         {1910, 158}},
        {"stored position that fits", left_screen, 76, {{"screen@0,0", 100, 500}}, {884, 500}},
        {"stored position scaled", monitor("screen", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.5), 76,
         {{"screen@0,0", 100, 500}}, {150 + 1176, 750}},
        {"stored for another monitor", left_screen, 76, {{"HDMI-1@1920,0", 100, 500}}, {1910, 128}},
        {"leaves on the left", left_screen, 76, {{"screen@0,0", -1, 500}}, {1910, 128}},
        {"leaves on the right", left_screen, 76, {{"screen@0,0", 1137, 500}}, {1910, 128}},
        {"right edge exactly on the area's", left_screen, 76, {{"screen@0,0", 1136, 500}}, {1920, 500}},
        {"leaves at the bottom", left_screen, 76, {{"screen@0,0", 100, 1041}}, {1910, 128}},
        {"leaves at the top", left_screen, 76, {{"screen@0,0", 100, 75}}, {1910, 128}},
        {"hand-edited huge values", left_screen, 76, {{"screen@0,0", 1e308, -1e308}}, {1910, 128}},
        {"hand-edited NaN", left_screen, 76,
         {{"screen@0,0", std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()}},
         {1910, 128}},
        {"second monitor, stored there", right_screen, 76, {{"HDMI-1@1920,0", 0, 200}}, {1920 + 1176, 330}},
        {"scale 0 counts as 1", monitor("screen", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 0), 76, {}, {1910, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tavo::choose_bar_anchor(c.screen, c.pill, c.stored), c.expected);
    }
}

TEST(BarGeometryFromAnchor, SizeAndMenuSide) {
    const std::vector<Monitor> one{left_screen};
    // Growing upward, the top is the anchor less the height: 700 - 300 = 400. From 128 that would
    // be -172, so the menu hangs from the pill's top, 128 - 76 = 52. If neither side fits, the
    // larger one wins: at anchor 1000 there are 1000 px above and 116 below.
    struct Case {
        const char* what;
        BarAnchor anchor;
        double content;
        double scale;
        std::vector<Monitor> monitors;
        PixelRect rect;
        bool below;
    } cases[] = {
        {"the pill at 1.0: right edge 1910, top 52", {1910, 128}, 76, 1, one, {1126, 52, 784, 76}, false},
        {"the pill at 1.5: 1176 wide at 729, top 78", {1905, 192}, 76, 1.5, one, {729, 78, 1176, 114}, false},
        {"a menu with room above grows upward", {1910, 700}, 300, 1, one, {1126, 400, 784, 300}, false},
        {"a menu that would leave the top opens below", {1910, 128}, 300, 1, one, {1126, 52, 784, 300}, true},
        {"below even when it does not fit, with more room below", {1910, 128}, 2000, 1, one, {1126, 52, 784, 2000},
         true},
        {"above when it fits nowhere and the room is above",
         {1910, 1000},
         2000,
         1,
         one,
         {1126, 1000 - 2000, 784, 2000},
         false},
        {"off every monitor the menu never flips", {1910, -5000}, 300, 1, one, {1126, -5300, 784, 300}, false},
        {"an unknown size of 0 × 0 still gives a window", {10, 10}, 0, 1, one, {10, 10, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row without a size passes a width of 0 too, and the rectangle is still given at
        // least 1 × 1.
        const tavo::BarGeometry g = tavo::bar_geometry(c.anchor, c.content, 76, c.content == 0 ? 0 : 784, c.scale, c.monitors);
        EXPECT_EQ(g.rect, c.rect);
        EXPECT_EQ(g.menu_below, c.below);
    }
}

TEST(BarMoves, OwnPlacementsAreToldApart) {
    // One reading of the clock is used for the placements and the call, so the ages are exact
    // however long the test takes.
    const auto now = std::chrono::steady_clock::now();
    using std::chrono::milliseconds;
    // At 1000 ms it is too old for the age rule, so these rows are decided by distance, which must
    // be within 2 px on both axes.
    const tavo::BarPlacement placed{1126, 52, now - milliseconds(1000)};
    struct Case {
        const char* what;
        std::optional<tavo::BarPlacement> last;
        std::int32_t x, y;
        bool own;
    } cases[] = {
        {"no placement yet", std::nullopt, 1126, 52, false},
        {"within 2 px", placed, 1128, 50, true},
        {"3 px off on one axis", placed, 1126, 55, false},
        {"far and old", placed, 400, 400, false},
        {"far but younger than 250 ms", tavo::BarPlacement{1126, 52, now - milliseconds(100)}, 400, 400, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tavo::move_is_own(c.last, c.x, c.y, now), c.own);
    }
    // The anchor is the frame's right edge and its bottom, or the pill's bottom with the menu below.
    const platform::WindowFrame frame{{500, 300, 1176, 400}, 1.5};
    EXPECT_EQ(tavo::anchor_after_move(frame, 76, false), (BarAnchor{1676, 700}));
    EXPECT_EQ(tavo::anchor_after_move(frame, 76, true), (BarAnchor{1676, 414}));
}

TEST(BarPositionSave, PerMonitorInLogicalPixels) {
    const std::vector<Monitor> both{left_screen, right_screen};
    // The reverse of the anchor: the left edge is 884 - 784 = 100, and y stays 500 because this
    // work area starts at 0.
    auto on_left = tavo::position_to_save({884, 500}, both);
    ASSERT_TRUE(on_left);
    EXPECT_EQ(*on_left, (HudPosition{"screen@0,0", 100, 500}));
    // Taking off the origin and the bar's 1176 px leaves 150 and 600, which divided by 1.5 are the
    // stored 100 and 400.
    auto on_right = tavo::position_to_save({1920 + 1176 + 150, 30 + 600}, both);
    ASSERT_TRUE(on_right);
    EXPECT_EQ(*on_right, (HudPosition{"HDMI-1@1920,0", 100, 400}));
    // An anchor on no monitor gives nothing to save, and neither does an empty monitor list.
    EXPECT_FALSE(tavo::position_to_save({-100, -100}, both));
    EXPECT_FALSE(tavo::position_to_save({884, 500}, {}));

    // A round trip through the anchor gives back the same place.
    EXPECT_EQ(tavo::choose_bar_anchor(right_screen, 76, {*on_right}), (BarAnchor{1920 + 1176 + 150, 630}));
}

TEST(BarPositionSave, ReplacesTheMonitorsEntryAndKeepsEight) {
    std::vector<HudPosition> stored;
    // Fills the list to its limit of eight, m0 being the oldest.
    for (int i = 0; i < 8; ++i) stored.push_back({"m" + std::to_string(i) + "@0,0", double(i), 100});

    EXPECT_FALSE(tavo::positions_with(stored, {"m3@0,0", 3, 100})) << "unchanged: nothing to apply";

    auto moved = tavo::positions_with(stored, {"m3@0,0", 50, 100});
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->size(), 8u);
    // A changed entry is taken out and added at the end, so the list runs from the oldest change
    // to the newest.
    EXPECT_EQ(moved->back(), (HudPosition{"m3@0,0", 50, 100}));
    EXPECT_EQ(std::count_if(moved->begin(), moved->end(), [](const HudPosition& p) { return p.monitor == "m3@0,0"; }), 1);

    auto ninth = tavo::positions_with(stored, {"m8@0,0", 1, 2});
    ASSERT_TRUE(ninth);
    ASSERT_EQ(ninth->size(), 8u);
    // Adding m8 makes nine, so m0 is dropped from the front and m1 becomes the first.
    EXPECT_EQ(ninth->front().monitor, "m1@0,0") << "the oldest entry goes";
    EXPECT_EQ(ninth->back().monitor, "m8@0,0");

    // Duplicates left by a hand edit all go.
    auto dup = tavo::positions_with({{"a@0,0", 1, 1}, {"a@0,0", 2, 2}}, {"a@0,0", 2, 2});
    ASSERT_TRUE(dup);
    EXPECT_EQ(*dup, (std::vector<HudPosition>{{"a@0,0", 2, 2}}));
}

}  // namespace
