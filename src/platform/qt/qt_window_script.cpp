// Script evaluation in a window's page.
#include <QString>
#include <QWebEnginePage>

#include <chrono>

#include "platform/qt/qt_framework.h"

namespace platform::qt {
namespace {

// Long enough for a busy main thread, short enough that a worker's own deadline still counts.
constexpr std::chrono::seconds hand_over_wait{5};

}  // namespace

std::expected<void, std::string> QtFramework::eval_in_window(const std::string& label, const std::string& script) {
    if (!is_main_thread()) {
        // The script is copied into the closure: it must not reach back into the caller's stack.
        auto handed = run_on_main_and_wait_for<std::expected<void, std::string>>(
            *this, hand_over_wait, [this, label, script] { return eval_in_window(label, script); });
        if (!handed) return std::unexpected(std::string("the main thread did not take the script"));
        return *handed;
    }
    auto it = windows_.find(label);
    if (it == windows_.end() || it->second.isNull()) return std::unexpected("no window `" + label + "`");
    QWebEnginePage* page = it->second->page();
    if (!page) return std::unexpected("window `" + label + "` has no page");
    page->runJavaScript(QString::fromStdString(script));
    return {};
}

}  // namespace platform::qt
