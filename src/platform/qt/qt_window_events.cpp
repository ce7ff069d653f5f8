// Window events for the program's handler. A close request reaches a window as a close event
// (from the window manager's WM_DELETE_WINDOW, or a close() call); one filter on the
// application sees them all and asks the handler before the window closes.
#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

#include <optional>
#include <utility>

#include "platform/qt/qt_framework.h"

namespace platform::qt {
namespace {

class WindowEventFilter final : public QObject {
public:
    using LabelOf = std::function<std::optional<std::string>(const QObject*)>;
    WindowEventFilter(LabelOf label_of, WindowEventHandler handler, QObject* parent)
        : QObject(parent), label_of_(std::move(label_of)), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType() || !handler_) return false;
        WindowEvent heard;
        switch (event->type()) {
            case QEvent::Close: heard.kind = WindowEvent::Kind::CloseRequested; break;
            case QEvent::Move: heard.kind = WindowEvent::Kind::Moved; break;
            case QEvent::Resize: heard.kind = WindowEvent::Kind::Resized; break;
            case QEvent::WindowActivate:
            case QEvent::WindowDeactivate:
                heard.kind = WindowEvent::Kind::Focused;
                heard.focused = event->type() == QEvent::WindowActivate;
                break;
            default: return false;
        }
        std::optional<std::string> label = label_of_(watched);
        if (!label) return false;
        heard.label = *label;
        if (heard.kind != WindowEvent::Kind::CloseRequested) {
            (void)handler_(heard);  // only a close can be prevented
            return false;
        }
        if (handler_(heard) != WindowEventOutcome::Prevent)
            return false;
        event->ignore();  // an ignored close event leaves the window open
        return true;
    }

private:
    LabelOf label_of_;
    WindowEventHandler handler_;
};

}  // namespace

void QtFramework::set_window_event_handler(WindowEventHandler handler) {
    static WindowEventFilter* installed = nullptr;
    if (installed) {
        qApp->removeEventFilter(installed);
        delete installed;
    }
    auto label_of = [this](const QObject* object) -> std::optional<std::string> {
        for (const auto& [label, view] : windows_)
            if (view.data() == object) return label;
        return std::nullopt;
    };
    installed = new WindowEventFilter(std::move(label_of), std::move(handler), qApp);
    qApp->installEventFilter(installed);
}

}  // namespace platform::qt
