#pragma once
// Pictures of the EMR window for the service: the window whole, at most 1600 pixels on its
// longer side, as JPEG (Send to EMR) or as PNG with the window's scale (EMR Assist).
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/capture.h"
#include "shell/app.h"

namespace tavo {

inline constexpr std::string_view window_gone_text = "window gone";
inline constexpr std::string_view window_closed_text = "The EMR window was closed";
inline constexpr std::string_view window_no_size_text = "The EMR window has no size";
inline constexpr std::string_view window_unreadable_text =
    "Could not read the EMR window (is it running as administrator?)";

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PictureSize&) const = default;
};

// A window dimension as a whole number: saturating at the 32-bit limits, not a number as 0.
std::int64_t whole_pixels(double value);

// Longer side at most 1600, aspect kept, each side rounded half away from zero, at least 1.
PictureSize screenshot_target_size(PictureSize window);

// An area-average reduction (each target pixel the mean of the source area it covers), so
// one-pixel strokes survive as grey. Enlarging is not needed and not done: the same size is
// returned as it is.
platform::RgbImage scale_area_average(const platform::RgbImage& image, PictureSize target);

bool is_all_black(const platform::RgbImage& image);

struct EmrScreenshot {
    std::string jpeg;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
std::expected<EmrScreenshot, std::string> capture_emr_window(const App& app, platform::WindowId window);

struct WindowCapture {
    std::string png;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double scale = 1.0;
};
std::expected<WindowCapture, std::string> capture_assist_screenshot(const App& app, platform::WindowId window);

}  // namespace tavo
