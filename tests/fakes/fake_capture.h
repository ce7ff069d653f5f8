#pragma once
// Window pictures and encodings scripted by the test, with what was asked of them.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture.h"

namespace fakes {

class FakeCapture : public platform::Capture {
public:
    struct Request {
        platform::WindowId window = 0;
        platform::ScreenRect rect;
    };

    std::expected<platform::RgbImage, std::string> capture_window(platform::WindowId window,
                                                                  const platform::ScreenRect& rect) override {
        requests.push_back({window, rect});
        auto it = pictures.find(window);
        if (it == pictures.end()) return std::unexpected(std::string("no such window"));
        return it->second;
    }
    double window_scale(platform::WindowId window) override {
        auto it = scales.find(window);
        return it == scales.end() ? 1.0 : it->second;
    }
    // The "encodings" are a tag and the picture's size, so a test sees what was encoded.
    std::expected<std::string, std::string> encode_jpeg(const platform::RgbImage& image) override {
        encoded.push_back(image);
        if (encode_error) return std::unexpected(*encode_error);
        return "jpeg " + std::to_string(image.width) + "x" + std::to_string(image.height);
    }
    std::expected<std::string, std::string> encode_png(const platform::RgbImage& image) override {
        encoded.push_back(image);
        if (encode_error) return std::unexpected(*encode_error);
        return "png " + std::to_string(image.width) + "x" + std::to_string(image.height);
    }

    std::map<platform::WindowId, platform::RgbImage> pictures;
    std::map<platform::WindowId, double> scales;
    std::optional<std::string> encode_error;
    std::vector<Request> requests;
    std::vector<platform::RgbImage> encoded;
};

}  // namespace fakes
