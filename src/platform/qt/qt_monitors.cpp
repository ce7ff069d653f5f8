// The monitor list and window moves in physical pixels. Qt reports screens in logical pixels:
// a screen keeps its physical top-left corner and its size is divided by its scale factor,
// and a point on it lies at origin + (physical - origin) / scale. The xcb platform takes the
// screens and their names from RandR and each work area from _NET_WORKAREA clipped to its
// screen.
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <limits>
#include <map>

#include "platform/pixel_rounding.h"
#include "platform/qt/qt_framework.h"
#include "platform/qt/qt_monitors.h"

namespace platform::qt {
namespace {

// A logical rectangle of `screen` in physical pixels.
PixelRect physical(const QRect& logical, const QScreen& screen) {
    const QPoint origin = screen.geometry().topLeft();
    const double scale = screen.devicePixelRatio();
    return {to_int32(origin.x() + (logical.x() - origin.x()) * scale),
            to_int32(origin.y() + (logical.y() - origin.y()) * scale), to_uint32(logical.width() * scale),
            to_uint32(logical.height() * scale)};
}

std::map<std::string, QPoint>& placements() {
    static std::map<std::string, QPoint> positions;
    return positions;
}

bool holds(const PixelRect& rect, std::int32_t x, std::int32_t y) {
    return x >= rect.x && y >= rect.y && static_cast<std::int64_t>(x) < static_cast<std::int64_t>(rect.x) + rect.width &&
           static_cast<std::int64_t>(y) < static_cast<std::int64_t>(rect.y) + rect.height;
}

}  // namespace

std::optional<QPoint> placed_position(const std::string& label) {
    auto it = placements().find(label);
    if (it == placements().end()) return std::nullopt;
    return it->second;
}

std::vector<Monitor> QtFramework::monitors() {
    std::vector<Monitor> out;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (!screen) continue;
        Monitor monitor;
        monitor.name = screen->name().toStdString();
        monitor.rect = physical(screen->geometry(), *screen);
        monitor.work_area = physical(screen->availableGeometry(), *screen);
        monitor.scale = screen->devicePixelRatio();
        monitor.primary = screen == primary;
        out.push_back(std::move(monitor));
    }
    return out;
}

std::expected<void, std::string> QtFramework::move_window(const std::string& label, std::int32_t x, std::int32_t y) {
    auto it = windows_.find(label);
    if (it == windows_.end() || it->second.isNull()) return std::unexpected("no window `" + label + "`");
    const QScreen* target = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen && holds(physical(screen->geometry(), *screen), x, y)) {
            target = screen;
            break;
        }
    }
    if (!target) return std::unexpected(std::string("no screen"));
    const QPoint origin = target->geometry().topLeft();
    const double scale = target->devicePixelRatio();
    const QPoint logical(to_int32(origin.x() + (x - origin.x()) / scale), to_int32(origin.y() + (y - origin.y()) / scale));
    placements()[label] = logical;
    it->second->move(logical);
    return {};
}

}  // namespace platform::qt
