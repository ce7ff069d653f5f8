#include "platform/qt/qt_framework.h"

namespace platform::qt {

// No tray icon is built on this framework yet, so there is none to set a tooltip on.
std::expected<void, std::string> QtFramework::set_tray_tooltip(const std::string& icon_id, const std::string&) {
    return std::unexpected("no tray icon `" + icon_id + "`");
}

}  // namespace platform::qt
