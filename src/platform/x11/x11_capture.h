#pragma once
// Window pictures through Composite: the window's frame is redirected (automatic, so the
// server still paints the screen) and read from its own pixmap, whole even where other
// windows cover it. An X connection of its own, so DAMAGE events meet no other reader.
#include <memory>
#include <mutex>
#include <set>

#include "platform/capture.h"

namespace platform::x11 {

class X11Capture final : public Capture {
public:
    X11Capture();
    ~X11Capture() override;
    X11Capture(const X11Capture&) = delete;
    X11Capture& operator=(const X11Capture&) = delete;

    std::expected<RgbImage, std::string> capture_window(WindowId window, const ScreenRect& rect) override;
    double window_scale(WindowId window) override;
    std::expected<std::string, std::string> encode_jpeg(const RgbImage& image) override;
    std::expected<std::string, std::string> encode_png(const RgbImage& image) override;

    struct Connection;

private:
    Connection* connection();  // under mutex_; null without a display or the extensions

    std::mutex mutex_;
    bool open_tried_ = false;
    std::unique_ptr<Connection> connection_;
};

}  // namespace platform::x11
