#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "emr/window_rect.h"

namespace {

using tavo::WindowRect;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(RectMoved, MoreThanTwoPixelsInAnyValue) {
    const WindowRect base{100, 100, 400, 300};
    struct Case {
        WindowRect other;
        bool moved;
    };
    const Case cases[] = {
        {{100, 100, 400, 300}, false}, {{102, 98, 402, 298}, false}, {{102.5, 100, 400, 300}, true},
        {{100, 97, 400, 300}, true},   {{100, 100, 403, 300}, true}, {{100, 100, 400, 297.9}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavo::rect_moved(base, c.other), c.moved) << tavo::rect_text(c.other);
}

TEST(RectOverlap, IntersectionOverUnion) {
    struct Case {
        const char* name;
        WindowRect a, b;
        double overlap;
    };
    const Case cases[] = {
        {"same", {0, 0, 10, 10}, {0, 0, 10, 10}, 1.0},
        {"half of each", {0, 0, 10, 10}, {5, 0, 10, 10}, 50.0 / 150.0},
        {"inside", {0, 0, 10, 10}, {2, 2, 5, 5}, 25.0 / 100.0},
        {"touching edges", {0, 0, 10, 10}, {10, 0, 10, 10}, 0.0},
        {"apart", {0, 0, 10, 10}, {50, 50, 10, 10}, 0.0},
        // A left edge that is not a number gives way to the other rectangle's edge.
        {"x not a number", {nan, 0, 10, 10}, {5, 0, 10, 10}, 100.0 / 100.0},
        {"both y not a number", {0, nan, 10, 10}, {0, nan, 10, 10}, 0.0},
        {"width not a number", {0, 0, nan, 10}, {0, 0, 10, 10}, 0.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(tavo::rect_overlap(c.a, c.b), c.overlap) << c.name;
}

TEST(RectText, WholePixels) {
    EXPECT_EQ(tavo::rect_text({10, 20.4, 800.6, 600}), "10,20 w801 h600");
    EXPECT_EQ(tavo::rect_text({-8, -1.6, 0, 0}), "-8,-2 w0 h0");
}

}  // namespace
