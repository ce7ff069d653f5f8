#pragma once
// JPEG and PNG encodings of RGB pictures, with libjpeg-turbo and libpng.
#include <expected>
#include <string>

#include "platform/capture.h"

namespace platform::x11 {

// Baseline JFIF, quality 80 with the standard tables, every component sampled 1 × 1,
// Huffman tables not optimised.
std::expected<std::string, std::string> encode_jpeg(const RgbImage& image);
// 8-bit RGB without alpha.
std::expected<std::string, std::string> encode_png(const RgbImage& image);

}  // namespace platform::x11
