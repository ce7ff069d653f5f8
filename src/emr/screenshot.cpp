/*
 * Takes a picture of a window, shrinks it until its longer side is at most 1600 pixels and encodes
 * it, as JPEG in capture_emr_window and as PNG in capture_assist_screenshot. Both cut the window's
 * size to whole pixels and go through take_picture, which captures, checks the size, scales and
 * rejects an all-black result. Scaling is by area: each target pixel is the weighted mean of the
 * source pixels under it. Failures come back as text, and the two entry points use different
 * sentences for a window that is gone or has no size.
 */
#include "emr/screenshot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "emr/window_info.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

constexpr double longest_side = 1600;

// The floor of 1 keeps a very thin window from vanishing: 4000 by 1 has the factor 0.4, and its
// height would round to 0.
std::uint32_t scaled_side(std::uint32_t side, double factor) {
    const double value = std::round(static_cast<double>(side) * factor);  // half away from zero
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(value));
}

// Each target index's share of every source index it covers, along one axis.
struct Span {
    std::uint32_t first = 0;
    std::vector<double> weights;
};

// The weights of one span add up to 1, apart from rounding, so brightness is kept. From 3 source
// pixels to 2 the step is 1.5: target 0 takes 2/3 of pixel 0 and 1/3 of pixel 1, and target 1
// takes 1/3 of pixel 1 and 2/3 of pixel 2. The target must not be 0, since the step divides by it.
std::vector<Span> spans(std::uint32_t source, std::uint32_t target) {
    std::vector<Span> out(target);
    const double step = static_cast<double>(source) / target;
    for (std::uint32_t t = 0; t < target; ++t) {
        const double from = t * step;
        // Capped because rounding can carry the last product slightly past the source's end.
        const double to = std::min<double>(source, (t + 1) * step);
        auto first = static_cast<std::uint32_t>(std::floor(from));
        out[t].first = first;
        // The end is exclusive: a source pixel that starts exactly at it has no share.
        for (std::uint32_t s = first; s < source && s < to; ++s) {
            const double covered = std::min<double>(to, s + 1) - std::max<double>(from, s);
            out[t].weights.push_back(covered / step);
        }
    }
    return out;
}

struct Picture {
    platform::RgbImage image;
    PictureSize size;
};

// The window's picture at its target size, or the sentence to show.
std::expected<Picture, std::string> take_picture(const App& app, platform::WindowId window, const WindowRect& rect,
                                                 PictureSize size) {
    // The position is rounded down and not toward zero, so -0.5 becomes -1; the size is the one
    // the caller already cut to whole pixels.
    const WindowRect whole{std::floor(rect.x), std::floor(rect.y), static_cast<double>(size.width),
                           static_cast<double>(size.height)};
    auto captured = app.desk().capture().capture_window(window, whole);
    if (!captured) {
        // The detailed error goes to the log only; the caller gets a fixed sentence.
        diag_log("emr: screenshot failed: " + captured.error());
        return std::unexpected(std::string(window_unreadable_text));
    }
    // scale_area_average steps through the pixels by pointer, with offsets taken from width and
    // height, so a shorter buffer would be read past its end. There are three bytes to a pixel.
    if (captured->width != size.width || captured->height != size.height ||
        captured->pixels.size() != static_cast<std::size_t>(size.width) * size.height * 3) {
        diag_log("emr: screenshot failed: the picture is not the window's size");
        return std::unexpected(std::string(window_unreadable_text));
    }
    const PictureSize target = screenshot_target_size(size);
    platform::RgbImage scaled = scale_area_average(*captured, target);
    // Tested after scaling, when there are no more pixels to scan than before. An average below
    // one half has become 0 by then and counts as black.
    if (is_all_black(scaled)) return std::unexpected(std::string(window_unreadable_text));
    return Picture{std::move(scaled), target};
}

}  // namespace

// Cuts toward zero, so 799.9 gives 799 and 0.9 gives 0, which the callers reject as no size. NaN
// is handled first because clamping would let it through to the cast, where the conversion is
// undefined.
std::int64_t whole_pixels(double value) {
    if (std::isnan(value)) return 0;
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int64_t>(std::clamp(std::trunc(value), low, high));
}

PictureSize screenshot_target_size(PictureSize window) {
    const std::uint32_t m = std::max(window.width, window.height);
    // A window within the limit keeps its size and is never enlarged. At 3200 by 1800 the factor
    // is 0.5, which gives 1600 by 900.
    if (m <= longest_side) return window;
    const double factor = longest_side / m;
    return {scaled_side(window.width, factor), scaled_side(window.height, factor)};
}

platform::RgbImage scale_area_average(const platform::RgbImage& image, PictureSize target) {
    if (target.width == image.width && target.height == image.height) return image;
    // A source pixel's weight is its row share times its column share, so the two axes can be
    // worked out separately and applied one after the other.
    const auto columns = spans(image.width, target.width);
    const auto rows = spans(image.height, target.height);

    // Per target row: down first, the source rows it covers summed into one row of the source
    // width, then across. One row of sums at a time keeps the work in the cache.
    const std::size_t source_values = static_cast<std::size_t>(image.width) * 3;
    const std::size_t row_values = static_cast<std::size_t>(target.width) * 3;
    platform::RgbImage out;
    out.width = target.width;
    out.height = target.height;
    out.pixels.resize(row_values * target.height);
    std::vector<double> down(source_values);
    for (std::uint32_t y = 0; y < target.height; ++y) {
        const Span& span = rows[y];
        // The buffer is reused for every target row, so the sums of the row before must be
        // cleared.
        std::ranges::fill(down, 0.0);
        for (std::size_t i = 0; i < span.weights.size(); ++i) {
            const double weight = span.weights[i];
            const std::uint8_t* row = image.pixels.data() + (span.first + i) * source_values;
            for (std::size_t v = 0; v < source_values; ++v) down[v] += weight * row[v];
        }
        std::uint8_t* to = out.pixels.data() + y * row_values;
        for (std::uint32_t x = 0; x < target.width; ++x) {
            const Span& across = columns[x];
            // Starts at the first source pixel of the span; the loop below moves on by three
            // values for each weight.
            const double* p = down.data() + static_cast<std::size_t>(across.first) * 3;
            double r = 0, g = 0, b = 0;
            for (const double weight : across.weights) {
                r += weight * p[0];
                g += weight * p[1];
                b += weight * p[2];
                p += 3;
            }
            // Sums are never negative: adding a half and truncating rounds half away from zero.
            to[x * 3] = static_cast<std::uint8_t>(std::min(r + 0.5, 255.0));
            to[x * 3 + 1] = static_cast<std::uint8_t>(std::min(g + 0.5, 255.0));
            to[x * 3 + 2] = static_cast<std::uint8_t>(std::min(b + 0.5, 255.0));
        }
    }
    return out;
}

bool is_all_black(const platform::RgbImage& image) {
    // A picture without pixels also counts as black, since all_of is true for an empty range.
    return std::ranges::all_of(image.pixels, [](std::uint8_t v) { return v == 0; });
}

std::expected<EmrScreenshot, std::string> capture_emr_window(const App& app, platform::WindowId window) {
    auto rect = window_rect(app, window);
    if (!rect) return std::unexpected(std::string(window_gone_text));
    const std::int64_t width = whole_pixels(rect->width);
    const std::int64_t height = whole_pixels(rect->height);
    // An empty rectangle would make an empty picture: the window is as good as gone.
    if (width < 1 || height < 1) return std::unexpected(std::string(window_gone_text));
    auto picture = take_picture(app, window, *rect,
                                {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)});
    if (!picture) return std::unexpected(picture.error());
    auto jpeg = app.desk().capture().encode_jpeg(picture->image);
    // Unlike a failed capture, an encoder error is passed on in its own words and not logged here.
    if (!jpeg) return std::unexpected(jpeg.error());
    // The size returned is the one after scaling, so it matches the encoded picture and can be
    // smaller than the window.
    return EmrScreenshot{std::move(*jpeg), picture->size.width, picture->size.height};
}

std::expected<WindowCapture, std::string> capture_assist_screenshot(const App& app, platform::WindowId window) {
    auto attributes = app.desk().windows().window_attributes(window);
    // Both the attributes and the rectangle in them may be absent, and either case is reported as
    // a closed window.
    if (!attributes || !attributes->rect) return std::unexpected(std::string(window_closed_text));
    const WindowRect rect = *attributes->rect;
    const std::int64_t width = whole_pixels(rect.width);
    const std::int64_t height = whole_pixels(rect.height);
    if (width < 1 || height < 1) return std::unexpected(std::string(window_no_size_text));
    // Handed on to the caller as read; neither the capture nor the scaling uses it.
    const double scale = app.desk().capture().window_scale(window);
    auto picture = take_picture(app, window, rect,
                                {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)});
    if (!picture) return std::unexpected(picture.error());
    auto png = app.desk().capture().encode_png(picture->image);
    if (!png) return std::unexpected(png.error());
    return WindowCapture{std::move(*png), picture->size.width, picture->size.height, scale};
}

}  // namespace tavo
