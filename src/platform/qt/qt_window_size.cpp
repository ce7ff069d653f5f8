// Window sizes: the inner size in logical pixels, which Qt's widget geometry already is.
#include <cmath>
#include <limits>

#include "platform/qt/qt_framework.h"

namespace platform::qt {

std::expected<void, std::string> QtFramework::set_window_size(const std::string& label, double width,
                                                              double height) {
    auto it = windows_.find(label);
    if (it == windows_.end() || it->second.isNull()) return std::unexpected("no window `" + label + "`");
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1 ||
        width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        return std::unexpected("window size out of range");
    it->second->resize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
    return {};
}

}  // namespace platform::qt
