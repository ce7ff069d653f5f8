// Converting X images to RGB rows by their layout, and the DPI scale from Xft.dpi.
#include <gtest/gtest.h>

#include <vector>

#include "platform/x_image.h"

namespace platform {
namespace {

TEST(ConvertXImage, DepthByteOrderAndMasks) {
    struct Case {
        const char* name;
        XImageFormat format;
        // The bytes of one pure red, one pure green and one pure blue pixel, in a row.
        std::vector<std::uint8_t> row;
    };
    const Case cases[] = {
        {"32 bpp LSB first, RGB masks", {32, false, 0xff0000, 0x00ff00, 0x0000ff, 12},
         {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}},
        {"32 bpp MSB first, RGB masks", {32, true, 0xff0000, 0x00ff00, 0x0000ff, 12},
         {0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255}},
        {"32 bpp LSB first, BGR masks", {32, false, 0x0000ff, 0x00ff00, 0xff0000, 12},
         {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0}},
        {"24 bpp LSB first", {24, false, 0xff0000, 0x00ff00, 0x0000ff, 9}, {0, 0, 255, 0, 255, 0, 255, 0, 0}},
        {"24 bpp MSB first, padded row", {24, true, 0xff0000, 0x00ff00, 0x0000ff, 12},
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9}},
        {"16 bpp 565 LSB first", {16, false, 0xf800, 0x07e0, 0x001f, 6}, {0x00, 0xf8, 0xe0, 0x07, 0x1f, 0x00}},
    };
    const std::vector<std::uint8_t> expected{255, 0, 0, 0, 255, 0, 0, 0, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = convert_x_image(c.row, 3, 1, c.format);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->pixels, expected);
    }
}

TEST(ConvertXImage, DataTooShortOrOddLayoutIsRefused) {
    std::vector<std::uint8_t> data(11, 0);
    EXPECT_FALSE(convert_x_image(data, 3, 1, {32, false, 0xff0000, 0xff00, 0xff, 12}).has_value());
    EXPECT_FALSE(convert_x_image(data, 3, 1, {8, false, 0xe0, 0x1c, 0x3, 3}).has_value());
    EXPECT_FALSE(convert_x_image(data, 3, 1, {32, false, 0xff0000, 0xff00, 0xff, 8}).has_value());
}

TEST(XftDpiScale, FromTheResourceText) {
    struct Case {
        const char* resources;
        double scale;
    };
    const Case cases[] = {
        {"Xft.dpi:\t144\n", 1.5},
        {"Xcursor.size: 24\nXft.dpi: 96\nXft.hinting: 1\n", 1.0},
        {"Xft.dpi:\t120.0", 1.25},
        {"", 1.0},
        {"Xft.antialias: 1\n", 1.0},
        {"Xft.dpi: big\n", 1.0},
        {"Xft.dpi: 0\n", 1.0},
        {"Xft.dpi: -96\n", 1.0},
        {"Xft.dpi: 144dpi\n", 1.0},
    };
    for (const Case& c : cases) EXPECT_EQ(xft_dpi_scale(c.resources), c.scale) << c.resources;
}

}  // namespace
}  // namespace platform
