// Window sizes: the inner size in logical pixels, which Qt's widget geometry already is.
#include <cmath>
#include <limits>

#include "platform/qt/qt_framework.h"
#include "platform/qt/qt_monitors.h"

namespace platform::qt {

std::expected<void, std::string> QtFramework::set_window_size(const std::string& label, double width,
                                                              double height) {
    auto it = windows_.find(label);
    if (it == windows_.end() || it->second.isNull()) return std::unexpected("no window `" + label + "`");
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1 ||
        width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        return std::unexpected("window size out of range");
    const QSize size(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
    QWidget& window = *it->second;
    const std::optional<QPoint> placed = placed_position(label);
    // A fixed-size window (minimum = maximum, which the window manager is told as well) keeps
    // its old size under a plain resize, so the limits move with it: first let go, then set the
    // geometry, then hold it there.
    if (window.minimumSize() == window.maximumSize()) {
        window.setMinimumSize(0, 0);
        window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (placed) window.setGeometry(QRect(*placed, size));
        else window.resize(size);
        window.setFixedSize(size);
    } else if (placed) {
        window.setGeometry(QRect(*placed, size));
    } else {
        window.resize(size);
    }
    return {};
}

}  // namespace platform::qt
