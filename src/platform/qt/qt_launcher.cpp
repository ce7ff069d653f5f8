#include "platform/qt/qt_launcher.h"

#include <QApplication>
#include <QWebEngineUrlScheme>

#include "platform/qt/qt_clipboard.h"
#include "pages/page_address.h"
#include "platform/qt/qt_framework.h"
#include "platform/x11/x11_desktop.h"

namespace platform::qt {

void QtLauncher::register_page_scheme() {
    QWebEngineUrlScheme scheme(QByteArray::fromStdString(std::string(tavo::local_page_scheme)));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

std::unique_ptr<Framework> QtLauncher::make_framework(int& argc, char** argv) {
    QApplication::setQuitOnLastWindowClosed(false);
    // The web engine builds its pages' accessibility trees on Linux only when asked, and a
    // screen reader would otherwise find every page empty. Must be set before Qt starts.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    new QApplication(argc, argv);  // lives until the process ends
    return std::make_unique<QtFramework>();
}

std::unique_ptr<Desktop> QtLauncher::make_desktop(Framework& framework) {
    return std::make_unique<x11::X11Desktop>(&framework, std::make_unique<QtClipboard>());
}

std::unique_ptr<Desktop> QtLauncher::make_check_desktop() { return std::make_unique<x11::X11Desktop>(); }

}  // namespace platform::qt
