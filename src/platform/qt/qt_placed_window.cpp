// Windows the program places itself, in physical pixels. Qt speaks logical pixels: a screen
// keeps its physical top-left corner and a point on it lies at origin + (physical - origin) /
// scale, as the monitor list reports them.
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <limits>

#include "platform/pixel_rounding.h"
#include "platform/qt/qt_framework.h"

namespace platform::qt {
namespace {

// Callers multiply and divide by this value, so a zero, negative, infinite or NaN ratio becomes
// 1.0.
double scale_of(const QScreen& screen) {
    const double scale = screen.devicePixelRatio();
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

// With the screen's origin at x 1920 and scale 1.5, logical x 2020 becomes 1920 + 100 * 1.5 =
// 2070.
PixelPoint to_physical(const QPoint& logical, const QScreen& screen) {
    const QPoint origin = screen.geometry().topLeft();
    const double scale = scale_of(screen);
    return {to_int32(origin.x() + (logical.x() - origin.x()) * scale),
            to_int32(origin.y() + (logical.y() - origin.y()) * scale)};
}

bool holds_physical(const QScreen& screen, std::int64_t x, std::int64_t y) {
    const QRect g = screen.geometry();
    const double scale = scale_of(screen);
    const double width = g.width() * scale, height = g.height() * scale;
    return x >= g.x() && y >= g.y() && x < g.x() + width && y < g.y() + height;
}

}  // namespace

std::optional<PixelPoint> QtFramework::pointer_position() {
    const QPoint logical = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(logical);
    // The pointer may lie on no screen; its position is then converted with the primary screen's
    // origin and scale.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return to_physical(logical, *screen);
}

std::expected<WindowFrame, std::string> QtFramework::window_frame(const std::string& label) {
    auto it = windows_.find(label);
    // An entry can still be in the map with a null pointer, which counts as no window.
    if (it == windows_.end() || it->second.isNull()) return std::unexpected("no window `" + label + "`");
    QWidget& view = *it->second;
    QScreen* screen = view.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return std::unexpected(std::string("no screen"));
    const QRect frame = view.frameGeometry();
    const double scale = scale_of(*screen);
    const PixelPoint corner = to_physical(frame.topLeft(), *screen);
    // The size includes the window manager's decorations and is only scaled, since the origin
    // matters for positions alone. The scale goes along so that the caller can convert further
    // lengths.
    return WindowFrame{{corner.x, corner.y, to_uint32(frame.width() * scale), to_uint32(frame.height() * scale)}, scale};
}

std::expected<void, std::string> QtFramework::set_window_rect(const std::string& label, const PixelRect& rect) {
    auto it = windows_.find(label);
    if (it == windows_.end() || it->second.isNull()) return std::unexpected("no window `" + label + "`");
    const QScreen* target = nullptr;
    // The top-left corner alone picks the screen, and its scale applies to the whole rectangle
    // even where that reaches onto another screen. A corner on no screen is converted with the
    // primary screen's values.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen && holds_physical(*screen, rect.x, rect.y)) {
            target = screen;
            break;
        }
    if (!target) target = QGuiApplication::primaryScreen();
    if (!target) return std::unexpected(std::string("no screen"));
    const QPoint origin = target->geometry().topLeft();
    const double scale = scale_of(*target);
    QWidget& view = *it->second;
    // Qt's resize sets the size without the frame, while move places the frame's corner. A width
    // or height of 0 becomes 1.
    view.resize(std::max(1, to_int32(rect.width / scale)), std::max(1, to_int32(rect.height / scale)));
    // The inverse of to_physical: with origin 1920 and scale 1.5, physical x 2070 gives 1920 + 150
    // / 1.5 = 2020.
    view.move(to_int32(origin.x() + (rect.x - origin.x()) / scale), to_int32(origin.y() + (rect.y - origin.y()) / scale));
    return {};
}

std::expected<void, std::string> QtFramework::show_without_activation(const std::string& label) {
    auto it = windows_.find(label);
    if (it == windows_.end() || it->second.isNull()) return std::unexpected("no window `" + label + "`");
    QWidget& view = *it->second;
    // Set again before each show: Qt then maps the window with _NET_WM_USER_TIME 0 and the
    // input hint off, so the window manager leaves the focus where it is.
    view.setAttribute(Qt::WA_ShowWithoutActivating, true);
    // The handle is null until the widget has a native window.
    if (QWindow* window = view.windowHandle()) window->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    view.show();
    return {};
}

}  // namespace platform::qt
