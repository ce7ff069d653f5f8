// Events from native code to the pages of every window.
#include <QString>
#include <QWebEnginePage>

#include "platform/event_script.h"
#include "platform/qt/qt_framework.h"

namespace platform::qt {

void QtFramework::emit_to_all(const std::string& event, const std::string& payload_json) {
    auto script = page_event_script(event, payload_json);
    if (!script) return;
    // Always queued, so events reach the pages in the order they were sent.
    post([this, text = QString::fromStdString(*script)] {
        for (auto& [label, view] : windows_) {
            if (view) view->page()->runJavaScript(text);
        }
    });
}

}  // namespace platform::qt
