/*
 * Forwards the tooltip text to the tray; the unchecked cast requires tray() to return a QtTray.
 */
#include "platform/qt/qt_framework.h"
#include "platform/qt/qt_tray.h"

namespace platform::qt {

std::expected<void, std::string> QtFramework::set_tray_tooltip(const std::string& icon_id, const std::string& text) {
    return static_cast<QtTray&>(tray()).set_tooltip(icon_id, text);
}

}  // namespace platform::qt
