// Script evaluation that only reaches a page whose current document has an expected origin.
#include <QString>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>

#include "platform/qt/qt_framework.h"
#include "pages/page_address.h"
#include "platform/qt/qt_page_host.h"

namespace platform::qt {

std::expected<void, std::string> QtFramework::eval_in_document(const std::string& label,
                                                               const std::vector<std::string>& origins,
                                                               const std::string& script) {
    if (!is_main_thread()) return std::unexpected(std::string("not on the main thread"));
    auto it = windows_.find(label);
    if (it == windows_.end() || it->second.isNull()) return std::unexpected("no window `" + label + "`");
    auto* page = qobject_cast<TavoWebPage*>(it->second->page());
    if (!page) return std::unexpected("window `" + label + "` has no page");
    // The gate knows the document that announced itself and every load the view started since;
    // the view's own url() already names the target of a pending navigation.
    const tavo::DocumentGate& gate = page->channel_object().channel().gate();
    if (gate.navigation_pending()) return std::unexpected(std::string("the page is being replaced"));
    if (std::find(origins.begin(), origins.end(), gate.origin()) == origins.end())
        return std::unexpected(std::string("the page shown is not the web application"));
    // Between a new document's commit and its announcement the gate still knows the old one;
    // the view already shows the new address then.
    const auto shown = tavo::parse_address(page->url().toString().toStdString());
    if (!shown || tavo::origin_of(*shown) != gate.origin())
        return std::unexpected(std::string("the page is being replaced"));
    if (script.empty()) return {};
    page->runJavaScript(QString::fromStdString(script), QWebEngineScript::MainWorld);
    return {};
}

}  // namespace platform::qt
