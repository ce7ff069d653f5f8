#pragma once
// Pictures of other applications' windows, whole even where other windows cover them, and
// their encodings.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace platform {

// Rows top to bottom, 3 bytes a pixel (red, green, blue), no padding.
struct RgbImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
    bool operator==(const RgbImage&) const = default;
};

class Capture {
public:
    virtual ~Capture() = default;
    // The part `rect` (root coordinates, whole pixels) of the window with its frame, as the
    // window itself paints it. The error is a short reason for the log; callers show their
    // own sentence.
    virtual std::expected<RgbImage, std::string> capture_window(WindowId window, const ScreenRect& rect) = 0;
    // The window's DPI over 96; 1.0 when there is none to read.
    virtual double window_scale(WindowId window) = 0;
    // Baseline JFIF at quality 80, no chroma subsampling; PNG 8-bit RGB.
    virtual std::expected<std::string, std::string> encode_jpeg(const RgbImage& image) = 0;
    virtual std::expected<std::string, std::string> encode_png(const RgbImage& image) = 0;
};

}  // namespace platform
