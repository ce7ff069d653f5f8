// Picture cost: capture_emr_window of a real window (Composite capture, area-average scale,
// JPEG) against libjpeg-turbo encoding a ready RGB buffer of the target size with the same
// settings, and capture_assist_screenshot (the same, PNG) against libpng writing that buffer.
// The ready buffer is the window's own scaled picture, so both sides encode the same pixels.
// Rounds take the four in turn, with the capture and the scale alone beside them; prints one
// JSON line with the medians in microseconds.
//
//   tavo-capture-bench WINDOW [ROUNDS]      (default 30), under an X display
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "emr/screenshot.h"
#include "emr/window_info.h"
#include "platform/x11/x11_desktop.h"

namespace {

using Clock = std::chrono::steady_clock;

// The plain libjpeg-turbo call with the settings the port uses: baseline JFIF, quality 80
// with the standard tables, every component 1 × 1, Huffman tables not optimised.
std::size_t plain_jpeg(const platform::RgbImage& image) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 80, TRUE);
    for (int i = 0; i < info.num_components; ++i) info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    info.optimize_coding = FALSE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto row = const_cast<JSAMPROW>(image.pixels.data() + std::size_t{info.next_scanline} * image.width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::free(out);
    return size;
}

// The plain libpng simplified-API call: 8-bit RGB into memory.
std::size_t plain_png(const platform::RgbImage& image) {
    png_image info;
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    info.width = image.width;
    info.height = image.height;
    info.format = PNG_FORMAT_RGB;
    const auto stride = static_cast<png_int_32>(image.width * 3);
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&info, nullptr, &size, 0, image.pixels.data(), stride, nullptr);
    std::vector<unsigned char> bytes(size);
    png_image_write_to_memory(&info, bytes.data(), &size, 0, image.pixels.data(), stride, nullptr);
    return size;
}

template <typename F>
double micros(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double median(std::vector<double> xs) {
    std::ranges::sort(xs);
    return xs[xs.size() / 2];
}

[[noreturn]] void fail(const std::string& text) {
    std::fprintf(stderr, "tavo-capture-bench: %s\n", text.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) fail("usage: tavo-capture-bench WINDOW [ROUNDS]");
    const auto window = static_cast<platform::WindowId>(std::strtoull(argv[1], nullptr, 0));
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;
    platform::x11::X11Desktop desktop;
    tavo::App app{nullptr, &desktop};

    // The first capture of a window waits for its first paint; keep that out of the rounds.
    auto first = tavo::capture_emr_window(app, window);
    if (!first) fail(first.error());
    const auto rect = tavo::window_rect(app, window);
    if (!rect) fail("window gone");
    const platform::ScreenRect whole{std::floor(rect->x), std::floor(rect->y), rect->width, rect->height};
    auto captured = desktop.capture().capture_window(window, whole);
    if (!captured) fail(captured.error());
    const platform::RgbImage ready =
        tavo::scale_area_average(*captured, tavo::screenshot_target_size({captured->width, captured->height}));

    std::vector<double> jpeg_path, jpeg_plain, png_path, png_plain, capture_only, scale_only;
    for (int i = 0; i < rounds; ++i) {
        capture_only.push_back(micros([&] {
            if (!desktop.capture().capture_window(window, whole)) fail("capture_window failed");
        }));
        scale_only.push_back(micros([&] { tavo::scale_area_average(*captured, {ready.width, ready.height}); }));
        jpeg_path.push_back(micros([&] {
            if (!tavo::capture_emr_window(app, window)) fail("capture_emr_window failed");
        }));
        jpeg_plain.push_back(micros([&] { plain_jpeg(ready); }));
        png_path.push_back(micros([&] {
            if (!tavo::capture_assist_screenshot(app, window)) fail("capture_assist_screenshot failed");
        }));
        png_plain.push_back(micros([&] { plain_png(ready); }));
    }
    const nlohmann::json out = {
        {"window", {{"width", captured->width}, {"height", captured->height}}},
        {"picture", {{"width", ready.width}, {"height", ready.height}}},
        {"rounds", rounds},
        {"jpeg_path_us", median(jpeg_path)},
        {"jpeg_plain_us", median(jpeg_plain)},
        {"png_path_us", median(png_path)},
        {"png_plain_us", median(png_plain)},
        {"capture_us", median(capture_only)},
        {"scale_us", median(scale_only)},
    };
    std::printf("%s\n", out.dump().c_str());
    return 0;
}
