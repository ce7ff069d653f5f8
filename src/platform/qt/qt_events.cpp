// Events from native code to the pages of every window.
#include "platform/qt/qt_framework.h"

namespace platform::qt {

// Through each page's command channel, like the window-bound events, so pages hear both
// kinds with the same `listen`.
void QtFramework::emit_to_all(const std::string& event, const std::string& payload_json) {
    emit_to_every_page(event, payload_json);
}

}  // namespace platform::qt
