// The page side of the framework: command handler and window-bound events.
#include <QString>
#include <QWebEnginePage>

#include "platform/event_script.h"
#include "platform/qt/qt_framework.h"

namespace platform::qt {

void QtFramework::set_command_handler(CommandHandler handler) { command_handler_ = std::move(handler); }

void QtFramework::emit_to(const std::string& label, const std::string& event, const std::string& payload_json) {
    auto script = page_event_script(event, payload_json);
    if (!script) return;
    post([this, label, text = QString::fromStdString(*script)] {
        auto it = windows_.find(label);
        if (it != windows_.end() && it->second) it->second->page()->runJavaScript(text);
    });
}

}  // namespace platform::qt
