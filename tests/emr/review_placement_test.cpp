#include <gtest/gtest.h>

#include <limits>

#include "emr/review_placement.h"

namespace {

using tavo::MonitorArea;
using tavo::ScreenPoint;

// A 1920 x 1080 primary monitor on the left and a 2560 x 1440 monitor at scale 1.5 on its right.
const std::vector<MonitorArea> monitors = {
    {0, 0, 1920, 1080, 1.0, true},
    {1920, 0, 2560, 1440, 1.5, false},
};

TEST(ReviewPlacement, TopRightOfTheAnchorsMonitor) {
    struct Case {
        const char* name;
        std::optional<tavo::WindowRect> anchor;
        std::vector<MonitorArea> monitors;
        std::optional<ScreenPoint> position;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"EMR on the primary monitor", tavo::WindowRect{100, 100, 800, 600}, monitors, ScreenPoint{1504, 16}},
        // The centre 2000 is past the primary monitor; 2000 x 1.5 lies on the second one, whose
        // corner is 1920 + 2560 - 400 x 1.5 - 16 x 1.5.
        {"EMR on the scaled monitor", tavo::WindowRect{1600, 100, 800, 600}, monitors, ScreenPoint{3856, 24}},
        // Each monitor is tried with its own scale: 1800 is on the primary one.
        {"first holding monitor wins", tavo::WindowRect{1400, 100, 800, 600}, monitors, ScreenPoint{1504, 16}},
        {"no anchor", std::nullopt, monitors, ScreenPoint{1504, 16}},
        {"anchor off every monitor", tavo::WindowRect{-5000, -5000, 10, 10}, monitors, ScreenPoint{1504, 16}},
        {"anchor not a number", tavo::WindowRect{nan, 0, 10, 10}, monitors, ScreenPoint{1504, 16}},
        {"no primary and no match", std::nullopt, {{1920, 0, 2560, 1440, 1.5, false}}, std::nullopt},
        {"no monitors", tavo::WindowRect{0, 0, 10, 10}, {}, std::nullopt},
        {"scale not a number counts as 0", std::nullopt, {{0, 0, 1920, 1080, nan, true}}, ScreenPoint{1920, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(tavo::emr_review_position(c.monitors, c.anchor), c.position) << c.name;
}

}  // namespace
