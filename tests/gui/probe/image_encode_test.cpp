// The X11 port's JPEG and PNG encodings, read back with libjpeg and libpng: the JPEG's
// markers, sampling and tables, the PNG's exact pixels, and an encoder error that returns.
#include <gtest/gtest.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <png.h>
// clang-format on

#include <cstring>
#include <string>

#include "platform/x11/image_encode.h"

namespace {

using platform::RgbImage;

RgbImage pattern(std::uint32_t w, std::uint32_t h) {
    RgbImage image{w, h, {}};
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
                                                     static_cast<std::uint8_t>((x + y) * 3)});
    return image;
}

bool has_marker(const std::string& bytes, unsigned char marker) {
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) == 0xff && static_cast<unsigned char>(bytes[i + 1]) == marker) return true;
    return false;
}

// Annex K's luminance table, natural order, scaled as libjpeg scales it for quality 80.
constexpr unsigned luminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

TEST(JpegEncoding, BaselineJfifFullChromaQuality80) {
    auto jpeg = platform::x11::encode_jpeg(pattern(40, 24));
    ASSERT_TRUE(jpeg.has_value()) << jpeg.error();
    EXPECT_TRUE(has_marker(*jpeg, 0xc0));   // SOF0
    EXPECT_FALSE(has_marker(*jpeg, 0xc2));  // not progressive

    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg->data()), jpeg->size());
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    EXPECT_TRUE(info.saw_JFIF_marker);
    EXPECT_EQ(info.image_width, 40u);
    EXPECT_EQ(info.image_height, 24u);
    ASSERT_EQ(info.num_components, 3);
    EXPECT_EQ(info.jpeg_color_space, JCS_YCbCr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(info.comp_info[i].h_samp_factor, 1);
        EXPECT_EQ(info.comp_info[i].v_samp_factor, 1);
    }
    ASSERT_NE(info.quant_tbl_ptrs[0], nullptr);
    for (int i = 0; i < 64; ++i) {
        unsigned expected = (luminance[i] * 40 + 50) / 100;
        expected = expected < 1 ? 1 : expected > 255 ? 255 : expected;
        EXPECT_EQ(info.quant_tbl_ptrs[0]->quantval[i], expected) << "entry " << i;
    }
    jpeg_destroy_decompress(&info);
}

TEST(JpegEncoding, AnEncoderErrorComesBackAsText) {
    // Wider than libjpeg allows: its error handler must not end the process.
    RgbImage wide{65501, 1, std::vector<std::uint8_t>(65501 * 3, 128)};
    auto jpeg = platform::x11::encode_jpeg(wide);
    ASSERT_FALSE(jpeg.has_value());
    EXPECT_EQ(jpeg.error().rfind("JPEG encoding failed: ", 0), 0u) << jpeg.error();
    EXPECT_FALSE(platform::x11::encode_jpeg(RgbImage{2, 2, {1, 2, 3}}).has_value());
    // And the next picture encodes.
    EXPECT_TRUE(platform::x11::encode_jpeg(pattern(8, 8)).has_value());
}

TEST(PngEncoding, EightBitRgbWithExactPixels) {
    const RgbImage image = pattern(33, 17);
    auto png = platform::x11::encode_png(image);
    ASSERT_TRUE(png.has_value()) << png.error();
    png_image read;
    std::memset(&read, 0, sizeof read);
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&read, png->data(), png->size())) << read.message;
    EXPECT_EQ(read.width, 33u);
    EXPECT_EQ(read.height, 17u);
    EXPECT_EQ(read.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));
    // IHDR: bit depth 8, colour type 2 (RGB).
    EXPECT_EQ(static_cast<unsigned char>((*png)[24]), 8);
    EXPECT_EQ(static_cast<unsigned char>((*png)[25]), 2);
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(read));
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, pixels.data(), 0, nullptr)) << read.message;
    EXPECT_EQ(pixels, image.pixels);
}

}  // namespace
