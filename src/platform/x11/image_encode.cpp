#include "platform/x11/image_encode.h"

// clang-format off
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <png.h>
// clang-format on

#include <cstring>

namespace platform::x11 {
namespace {

// libjpeg's own error handler ends the process; this one jumps back with the message.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpeg_fail(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

void jpeg_quiet(j_common_ptr, int) {}

// Holds no C++ objects: a longjmp out of libjpeg must not skip a destructor. The output
// buffer is libjpeg's (malloc); the caller frees it. Answers false with `message` filled.
bool jpeg_to_memory(const unsigned char* pixels, unsigned width, unsigned height, unsigned char** out,
                    unsigned long* size, char* message) {
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_fail;
    error.manager.emit_message = jpeg_quiet;
    error.message[0] = '\0';
    *out = nullptr;
    *size = 0;
    if (setjmp(error.jump)) {
        std::memcpy(message, error.message, JMSG_LENGTH_MAX);
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 80, TRUE);
    // Chart text is thin coloured strokes: keep colour at full resolution.
    for (int i = 0; i < info.num_components; ++i) {
        info.comp_info[i].h_samp_factor = 1;
        info.comp_info[i].v_samp_factor = 1;
    }
    info.optimize_coding = FALSE;
    info.write_JFIF_header = TRUE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + static_cast<std::size_t>(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

bool well_formed(const RgbImage& image) {
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() == static_cast<std::size_t>(image.width) * image.height * 3;
}

}  // namespace

std::expected<std::string, std::string> encode_jpeg(const RgbImage& image) {
    if (!well_formed(image)) return std::unexpected(std::string("JPEG encoding failed: the picture is empty"));
    unsigned char* out = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = jpeg_to_memory(image.pixels.data(), image.width, image.height, &out, &size, message);
    std::string bytes;
    if (ok) bytes.assign(reinterpret_cast<const char*>(out), size);
    std::free(out);
    if (!ok) return std::unexpected(std::string("JPEG encoding failed: ") + message);
    return bytes;
}

std::expected<std::string, std::string> encode_png(const RgbImage& image) {
    if (!well_formed(image)) return std::unexpected(std::string("PNG encoding failed: the picture is empty"));
    png_image info;
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    info.width = image.width;
    info.height = image.height;
    info.format = PNG_FORMAT_RGB;
    const auto stride = static_cast<png_int_32>(image.width * 3);
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&info, nullptr, &size, 0, image.pixels.data(), stride, nullptr))
        return std::unexpected(std::string("PNG encoding failed: ") + info.message);
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&info, bytes.data(), &size, 0, image.pixels.data(), stride, nullptr))
        return std::unexpected(std::string("PNG encoding failed: ") + info.message);
    bytes.resize(size);
    return bytes;
}

}  // namespace platform::x11
