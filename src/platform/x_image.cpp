#include "platform/x_image.h"

#include <bit>
#include <charconv>
#include <cmath>

namespace platform {
namespace {

// The channel's value scaled to 8 bits.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const std::uint32_t value = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
    const std::uint32_t max = (1u << bits) - 1;
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<RgbImage> convert_x_image(std::span<const std::uint8_t> data, std::uint32_t width,
                                        std::uint32_t height, const XImageFormat& format) {
    const std::uint32_t bytes = format.bits_per_pixel / 8;
    if ((format.bits_per_pixel != 16 && format.bits_per_pixel != 24 && format.bits_per_pixel != 32) ||
        format.stride < static_cast<std::uint64_t>(width) * bytes)
        return std::nullopt;
    if (static_cast<std::uint64_t>(format.stride) * height > data.size()) return std::nullopt;
    RgbImage out;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    std::uint8_t* to = out.pixels.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = data.data() + static_cast<std::size_t>(y) * format.stride;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * bytes;
            std::uint32_t pixel = 0;
            for (std::uint32_t i = 0; i < bytes; ++i) {
                const std::uint32_t b = format.msb_first ? p[i] : p[bytes - 1 - i];
                pixel = (pixel << 8) | b;
            }
            *to++ = channel(pixel, format.red_mask);
            *to++ = channel(pixel, format.green_mask);
            *to++ = channel(pixel, format.blue_mask);
        }
    }
    return out;
}

double xft_dpi_scale(std::string_view resources) {
    constexpr std::string_view key = "Xft.dpi:";
    while (!resources.empty()) {
        const auto end = resources.find('\n');
        std::string_view line = trim(resources.substr(0, end));
        resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
        if (!line.starts_with(key)) continue;
        std::string_view value = trim(line.substr(key.size()));
        double dpi = 0;
        auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), dpi);
        if (error != std::errc{} || rest != value.data() + value.size() || !std::isfinite(dpi) || dpi <= 0)
            return 1.0;
        return dpi / 96.0;
    }
    return 1.0;
}

}  // namespace platform
