#pragma once
// Pure helpers of the X11 capture, kept apart from the X headers so they can be tested.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/capture.h"

namespace platform {

// How a TrueColor image's pixels are laid out: bits per pixel (16, 24 or 32), the order of
// the bytes in a pixel, the channel masks, and the bytes from one row to the next.
struct XImageFormat {
    std::uint32_t bits_per_pixel = 32;
    bool msb_first = false;
    std::uint32_t red_mask = 0xff0000;
    std::uint32_t green_mask = 0x00ff00;
    std::uint32_t blue_mask = 0x0000ff;
    std::uint32_t stride = 0;
};

// The image as RGB rows; none when the format or the data's size does not fit.
std::optional<RgbImage> convert_x_image(std::span<const std::uint8_t> data, std::uint32_t width,
                                        std::uint32_t height, const XImageFormat& format);

// Xft.dpi from the text of the root's RESOURCE_MANAGER, over 96; 1.0 when absent,
// unparsable or not positive.
double xft_dpi_scale(std::string_view resources);

}  // namespace platform
