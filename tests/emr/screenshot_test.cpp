// The EMR window's picture: its target size, the area-average reduction, the all-black check,
// and the errors of both capture functions over a scripted desktop.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "emr/screenshot.h"
#include "fakes/fake_app.h"

namespace tavo {
namespace {

// Builds a picture of one colour, three bytes a pixel with nothing between the rows, so flat(3, 2,
// ...) holds 18 bytes. The tests compare whole pictures with ==, so the size fields and every byte
// count.
platform::RgbImage flat(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    platform::RgbImage image{w, h, {}};
    for (std::uint32_t i = 0; i < w * h; ++i) image.pixels.insert(image.pixels.end(), {r, g, b});
    return image;
}

TEST(ScreenshotSize, LongerSideAtMost1600) {
    struct Case {
        PictureSize window, target;
    };
    // The rows pin the rounding. 1000x3000 gives 1000 * 1600 / 3000 = 533.3, which goes down to
    // 533, while 3200x1601 gives 800.5, which goes up to 801. A window already within 1600 is not
    // enlarged, and a side that would shrink to 0.8 pixels stays at 1.
    const Case cases[] = {
        {{1920, 1080}, {1600, 900}}, {{1000, 3000}, {533, 1600}}, {{1600, 1200}, {1600, 1200}},
        {{2000, 1}, {1600, 1}},      {{3200, 1601}, {1600, 801}},  {{1, 1}, {1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screenshot_target_size(c.window), c.target) << c.window.width << "x" << c.window.height;
}

// Out-of-range values land on the limits of the 32-bit type, and a fraction is cut off, not
// rounded: 799.9 gives 799.
TEST(ScreenshotSize, WholePixelsSaturateAndNaNIsZero) {
    EXPECT_EQ(whole_pixels(std::nan("")), 0);
    EXPECT_EQ(whole_pixels(1e12), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(whole_pixels(-1e12), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(whole_pixels(799.9), 799);
}

TEST(AreaAverage, ThinStrokesSurviveAsGreyFlatColourStaysExact) {
    // A one-pixel black column on white, reduced 2.4 times.
    platform::RgbImage lined = flat(240, 24, 255, 255, 255);
    // Pixel (120, y) starts at byte (y * 240 + 120) * 3. After the reduction the column lies
    // wholly inside output pixel 50, which covers source columns 120 to 122.4.
    for (std::uint32_t y = 0; y < 24; ++y)
        for (int c = 0; c < 3; ++c) lined.pixels[(y * 240 + 120) * 3 + c] = 0;
    auto small = scale_area_average(lined, {100, 10});
    ASSERT_EQ(small.pixels.size(), 100u * 10 * 3);
    // Black fills 1 / 2.4 of that pixel, so it averages to about 255 * 0.583 = 149. Picking the
    // nearest source pixel would give 0 or lose the line. One channel of one row is enough, as the
    // picture is grey and its rows are alike.
    std::uint8_t darkest = 255;
    for (std::uint32_t x = 0; x < 100; ++x) darkest = std::min(darkest, small.pixels[(5 * 100 + x) * 3]);
    EXPECT_LT(darkest, 200);  // still visible as grey
    EXPECT_GT(darkest, 0);    // averaged, not picked

    // At a factor of 1.2 most output pixels mix partly covered source pixels. The weights must
    // still add up to exactly one, or a flat colour would drift by a step.
    auto red = scale_area_average(flat(1920, 1080, 200, 10, 30), {1600, 900});
    EXPECT_EQ(red, flat(1600, 900, 200, 10, 30));
}

TEST(AllBlack, OnlyWhenEveryByteIsZero) {
    EXPECT_TRUE(is_all_black(flat(3, 2, 0, 0, 0)));
    auto one = flat(3, 2, 0, 0, 0);
    // Byte 17 is the last of the 18, so a check that stops early or looks at one channel only
    // would miss it.
    one.pixels[17] = 1;
    EXPECT_FALSE(is_all_black(one));
}

struct Capture : ::testing::Test {
    fakes::FakeApp fake;
    static constexpr platform::WindowId emr = 0x400001;

    void window(platform::ScreenRect rect) {
        platform::WindowAttributes attributes;
        attributes.pid = 77;
        attributes.title = "Chart";
        attributes.rect = rect;
        attributes.visible = true;
        fake.desk.wins.add(emr, attributes);
    }
};

TEST_F(Capture, EmrWindowPictureScaledAndEncoded) {
    window({10, 20, 1920, 1080});
    // The colour must not be black, or the capture would be refused as unreadable.
    fake.desk.shots.pictures[emr] = flat(1920, 1080, 250, 250, 250);
    auto shot = capture_emr_window(fake.app, emr);
    ASSERT_TRUE(shot.has_value()) << shot.error();
    // The fake encoder answers with the size it was given, so this text shows that the picture was
    // reduced before it was encoded.
    EXPECT_EQ(shot->jpeg, "jpeg 1600x900");
    EXPECT_EQ(shot->width, 1600u);
    EXPECT_EQ(shot->height, 900u);
    ASSERT_EQ(fake.desk.shots.requests.size(), 1u);
    EXPECT_EQ(fake.desk.shots.requests[0].rect, (platform::ScreenRect{10, 20, 1920, 1080}));
}

TEST_F(Capture, ErrorsInTheSystemsWords) {
    struct Case {
        const char* name;
        std::optional<platform::ScreenRect> rect;  // none: no such window
        std::optional<platform::RgbImage> picture;
        std::string emr_error, assist_error;
    };
    const std::string unreadable(window_unreadable_text);
    // The rows without a usable size still script a picture, so their error can only come from the
    // rectangle. The two functions word a missing or sizeless window differently, but share one
    // text once the capture itself is at fault.
    const Case cases[] = {
        {"no window", std::nullopt, std::nullopt, "window gone", "The EMR window was closed"},
        {"zero width", platform::ScreenRect{0, 0, 0, 500}, flat(1, 1, 9, 9, 9), "window gone",
         "The EMR window has no size"},
        {"NaN height", platform::ScreenRect{0, 0, 500, std::nan("")}, flat(1, 1, 9, 9, 9), "window gone",
         "The EMR window has no size"},
        {"capture fails", platform::ScreenRect{0, 0, 40, 30}, std::nullopt, unreadable, unreadable},
        {"all black", platform::ScreenRect{0, 0, 40, 30}, flat(40, 30, 0, 0, 0), unreadable, unreadable},
        {"wrong size", platform::ScreenRect{0, 0, 40, 30}, flat(20, 30, 9, 9, 9), unreadable, unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One fake serves all rows, so a window or picture left from the row before would hide a
        // missing one.
        fake.desk.wins.windows.clear();
        fake.desk.shots.pictures.clear();
        if (c.rect) window(*c.rect);
        if (c.picture) fake.desk.shots.pictures[emr] = *c.picture;
        auto shot = capture_emr_window(fake.app, emr);
        ASSERT_FALSE(shot.has_value());
        EXPECT_EQ(shot.error(), c.emr_error);
        auto assist = capture_assist_screenshot(fake.app, emr);
        ASSERT_FALSE(assist.has_value());
        EXPECT_EQ(assist.error(), c.assist_error);
    }
}

TEST_F(Capture, AssistPictureCarriesTheScaleAndEncoderErrorsPassOn) {
    window({0, 0, 800, 600});
    fake.desk.shots.pictures[emr] = flat(800, 600, 1, 2, 3);
    fake.desk.shots.scales[emr] = 1.5;
    auto shot = capture_assist_screenshot(fake.app, emr);
    ASSERT_TRUE(shot.has_value()) << shot.error();
    EXPECT_EQ(shot->png, "png 800x600");
    EXPECT_EQ(shot->scale, 1.5);
    ASSERT_FALSE(fake.desk.shots.encoded.empty());
    // The encoder received the captured pixels unchanged.
    EXPECT_EQ(fake.desk.shots.encoded.back(), flat(800, 600, 1, 2, 3));

    // Set only now, because the first half of the test needs an encoder that works.
    fake.desk.shots.encode_error = "JPEG encoding failed: out of memory";
    auto failed = capture_emr_window(fake.app, emr);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "JPEG encoding failed: out of memory");
}

}  // namespace
}  // namespace tavo
