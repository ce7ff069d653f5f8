// Whether a window is shown, and hiding it (windows are hidden, never closed).
#include "platform/qt/qt_framework.h"

namespace platform::qt {

std::expected<bool, std::string> QtFramework::window_visible(const std::string& label) const {
    auto it = windows_.find(label);
    if (it == windows_.end() || it->second.isNull()) return std::unexpected("no window `" + label + "`");
    return it->second->isVisible();
}

std::expected<void, std::string> QtFramework::hide_window(const std::string& label) {
    auto it = windows_.find(label);
    if (it == windows_.end() || it->second.isNull()) return std::unexpected("no window `" + label + "`");
    it->second->hide();
    return {};
}

}  // namespace platform::qt
