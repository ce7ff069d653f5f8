// Where the card goes: the bottom-right corner of a work area, in physical pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "assist/assist_placement.h"
#include "assist/assist_window.h"
#include "assist_fixture.h"

namespace assist_test {
namespace {

using platform::Monitor;
using platform::PixelPoint;
using tavo::ReferenceBox;

// Two monitors side by side, the second one primary-less and with a panel at its bottom.
const std::vector<Monitor> two_monitors{
    {"left", {0, 0, 1920, 1080}, {0, 0, 1920, 1050}, 1, true},
    {"right", {1920, 0, 2560, 1440}, {1920, 0, 2560, 1400}, 1, false},
};

TEST(AssistPlacement, CornerOfTheChosenMonitorsWorkArea) {
    struct Row {
        const char* name;
        std::vector<Monitor> monitors;
        std::optional<ReferenceBox> box;
        std::optional<std::uint32_t> height;
        std::optional<PixelPoint> place;
    };
    const std::vector<Monitor> scaled{{"hidpi", {0, 0, 3000, 2000}, {0, 30, 3000, 1970}, 1.5, true}};
    const std::vector<Row> rows{
        {"no box: primary", two_monitors, std::nullopt, 300, PixelPoint{1920 - 360 - 16, 1050 - 300 - 16}},
        {"box centre on the second monitor", two_monitors, ReferenceBox{2000, 100, 800}, 300,
         PixelPoint{1920 + 2560 - 376, 1400 - 316}},
        {"box left edge on the first, centre on the second", two_monitors, ReferenceBox{1800, 100, 400}, 200,
         PixelPoint{4480 - 376, 1400 - 216}},
        {"box outside every monitor: primary", two_monitors, ReferenceBox{-5000, -5000, 100}, 300,
         PixelPoint{1544, 734}},
        {"box top 20 px below the last row is outside", two_monitors, ReferenceBox{100, 1061, 10}, 300,
         PixelPoint{1544, 734}},
        {"scale 1.5: width 540, margin 24", scaled, std::nullopt, 450, PixelPoint{3000 - 540 - 24, 30 + 1970 - 450 - 24}},
        {"unreadable height at 1.5 counts as 330", scaled, std::nullopt, std::nullopt,
         PixelPoint{2436, 2000 - 330 - 24}},
        {"unreadable height at 1 counts as 220", two_monitors, std::nullopt, std::nullopt, PixelPoint{1544, 1050 - 236}},
        {"not-a-number scale sizes as 0", {{"odd", {0, 0, 800, 600}, {0, 0, 800, 600}, std::nan(""), true}},
         std::nullopt, std::nullopt, PixelPoint{800, 600}},
        {"huge scale saturates", {{"odd", {0, 0, 800, 600}, {0, 0, 800, 600}, 1e300, true}}, std::nullopt, 100,
         PixelPoint{std::numeric_limits<std::int32_t>::min(), 600 - 100 - std::numeric_limits<std::int32_t>::max()}},
        {"no primary and no box: nowhere", {{"a", {0, 0, 800, 600}, {0, 0, 800, 600}, 1, false}}, std::nullopt, 100,
         std::nullopt},
        {"no monitors", {}, ReferenceBox{0, 0, 100}, 100, std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(tavo::assist_window_position(row.monitors, row.box, row.height), row.place) << row.name;
}

TEST(AssistPlacement, TheBoxPointIsScaledByEachMonitorInTurn) {
    // At scale 2 the logical point (1000, 20) is physical (2000, 40): on the second monitor.
    const std::vector<Monitor> monitors{
        {"a", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 2, true},
        {"b", {1920, 0, 1920, 1080}, {1920, 0, 1920, 1080}, 2, false},
    };
    EXPECT_EQ(tavo::assist_window_position(monitors, ReferenceBox{900, 0, 200}, 100),
              (PixelPoint{3840 - 720 - 32, 1080 - 100 - 32}));
}

TEST_F(AssistFixture, PlacingUsesTheCardsCurrentFrameHeight) {
    fw().monitor_list = two_monitors;
    fw().frames["emr-assist"] = {{10, 10, 360, 412}, 1};
    tavo::place_assist_window(app(), ReferenceBox{2000, 100, 800});
    ASSERT_EQ(fw().moves().size(), 1u);
    EXPECT_EQ(fw().moves()[0].x, 4480 - 376);
    EXPECT_EQ(fw().moves()[0].y, 1400 - 412 - 16);
    EXPECT_TRUE(fw().moves()[0].on_main);

    // From another thread the move is posted to the main thread.
    std::thread([this] { tavo::place_assist_window(app(), std::nullopt); }).join();
    EXPECT_EQ(fw().moves().size(), 1u);
    fw().run_posted();
    ASSERT_EQ(fw().moves().size(), 2u);
    EXPECT_EQ(fw().moves()[1].x, 1544);
    EXPECT_TRUE(fw().moves()[1].on_main);
}

}  // namespace
}  // namespace assist_test
