// Window operations on Qt, and the web view of the main window: its bridge script, page
// settings, downloads, new windows, title, page loads and permission requests.
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "platform/qt/qt_framework.h"
#include "platform/qt/qt_launch_focus.h"
#include "platform/qt/qt_page_host.h"

namespace platform::qt {
namespace {

std::string text_of(const QString& text) { return text.toStdString(); }

// "scheme://host[:port]", the form native code compares origins in.
std::string origin_text(const QUrl& origin) {
    // QUrl reports -1 when no port is written, so nothing is appended; port 8443 appends ":8443".
    // The fully encoded host turns a non-ASCII name into its ASCII form, giving text comparison
    // one spelling.
    std::string out = text_of(origin.scheme()) + "://" + text_of(origin.host(QUrl::FullyEncoded));
    if (origin.port() != -1) out += ":" + std::to_string(origin.port());
    return out;
}

// Features other than audio and video capture, such as geolocation, become `other`; the handler is
// still asked about them.
PermissionKind permission_kind(QWebEnginePage::Feature feature) {
    switch (feature) {
        case QWebEnginePage::MediaAudioCapture: return PermissionKind::microphone;
        case QWebEnginePage::MediaVideoCapture: return PermissionKind::camera;
        case QWebEnginePage::MediaAudioVideoCapture: return PermissionKind::microphone_and_camera;
        default: return PermissionKind::other;
    }
}

// Injection at document creation puts the script in place before the page's own scripts run. The
// main world shares its globals with those scripts, so they can see what it defines; iframes do
// not get it.
QWebEngineScript top_frame_script(const std::string& source) {
    QWebEngineScript script;
    script.setName(QStringLiteral("tavo-bridge"));
    script.setSourceCode(QString::fromStdString(source));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

}  // namespace

// Runs window operations against the framework's windows_ map, keyed by label. Operations on an
// existing window go through find() and pass its error on, so an unknown label and an already
// deleted view both end in an error instead of a null dereference.
class QtWindowOps final : public WindowOps {
public:
    explicit QtWindowOps(QtFramework& fw) : fw_(fw) {}

    // Settings, script and hooks are attached before navigate(), so the first load already runs
    // with them and its start can reach the page_load hook.
    std::expected<void, std::string> create_browser_window(const WindowSpec& spec, BrowserOptions options) override {
        if (fw_.window_exists(spec.label))
            return std::unexpected("a window with label `" + spec.label + "` already exists");
        auto* view = new QWebEngineView();
        // Closing merely hides this view, so its entry in windows_ stays usable and show() can
        // bring it back; destroy() removes it.
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        view->setWindowTitle(QString::fromStdString(spec.title));
        view->resize(static_cast<int>(spec.width), static_cast<int>(spec.height));
        if (options.min_width > 0 || options.min_height > 0)
            view->setMinimumSize(static_cast<int>(options.min_width), static_cast<int>(options.min_height));

        TavoWebPage* page = fw_.page_host().create_page(spec.label, view);
        QWebEngineSettings* settings = page->settings();
        // The setting is the opposite of the option: autoplay_without_gesture = true turns the
        // gesture requirement off.
        settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, !options.autoplay_without_gesture);
        settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, options.page_may_write_clipboard);
        // Paste stays off even when the page may write to the clipboard, so its scripts cannot
        // read the contents through a paste command.
        settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
        if (!options.top_frame_script.empty()) page->scripts().insert(top_frame_script(options.top_frame_script));
        connect_hooks(page, std::move(options.hooks));

        view->setPage(page);
        page->navigate(QUrl(QString::fromStdString(spec.url)));
        // From here the label resolves for the other operations, also when spec.visible is false
        // and the window stays hidden until show().
        fw_.windows_[spec.label] = view;
        if (spec.visible) view->show();
        return {};
    }

    std::expected<void, std::string> set_permission_handler(const std::string& label,
                                                            PermissionHandler handler) override {
        auto view = find(label);
        if (!view) return std::unexpected(view.error());
        QWebEnginePage* page = (*view)->page();
        QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                         [page, handler = std::move(handler)](const QUrl& origin, QWebEnginePage::Feature feature) {
                             PermissionRequest request{origin_text(origin), permission_kind(feature)};
                             // Denial is the default: an empty handler, or an answer other than
                             // allow, denies. The answer goes back to the page within this call,
                             // so the handler has to decide synchronously.
                             bool allow = handler && handler(request) == PermissionAnswer::allow;
                             page->setFeaturePermission(origin, feature,
                                                        allow ? QWebEnginePage::PermissionGrantedByUser
                                                              : QWebEnginePage::PermissionDeniedByUser);
                         });
        return {};
    }

    std::expected<void, std::string> navigate(const std::string& label, const std::string& url) override {
        auto view = find(label);
        if (!view) return std::unexpected(view.error());
        // Strict parsing refuses malformed text, such as a raw space in the path, where QUrl's
        // default mode would repair it.
        QUrl target(QString::fromStdString(url), QUrl::StrictMode);
        if (!target.isValid()) return std::unexpected("not an address: " + url);
        // Popups from open_new_window carry a plain QWebEnginePage, so the cast gives null and the
        // view loads the address directly.
        if (auto* page = qobject_cast<TavoWebPage*>((*view)->page())) page->navigate(target);
        else (*view)->setUrl(target);
        return {};
    }

    std::expected<std::string, std::string> current_url(const std::string& label) override {
        auto view = find(label);
        if (!view) return std::unexpected(view.error());
        return text_of((*view)->page()->url().toString(QUrl::FullyEncoded));
    }

    std::expected<void, std::string> set_title(const std::string& label, const std::string& title) override {
        auto view = find(label);
        if (!view) return std::unexpected(view.error());
        (*view)->setWindowTitle(QString::fromStdString(title));
        return {};
    }

    // Clears just the minimized bit, so a maximized or full-screen window returns in that state. A
    // hidden window stays hidden.
    std::expected<void, std::string> unminimize(const std::string& label) override {
        auto view = find(label);
        if (!view) return std::unexpected(view.error());
        (*view)->setWindowState((*view)->windowState() & ~Qt::WindowMinimized);
        return {};
    }

    std::expected<void, std::string> show(const std::string& label) override {
        auto view = find(label);
        if (!view) return std::unexpected(view.error());
        (*view)->show();
        return {};
    }

    std::expected<void, std::string> focus(const std::string& label) override {
        auto view = find(label);
        if (!view) return std::unexpected(view.error());
        (*view)->raise();
        (*view)->activateWindow();
        (void)focus_for_launch(**view);  // qt_launch_focus.cpp: a handed-over launch's own time stamp
        return {};
    }

    std::expected<void, std::string> destroy(const std::string& label) override {
        auto view = find(label);
        if (!view) return std::unexpected(view.error());
        // Dropping the entry first frees the label at once, while `view` keeps its own pointer.
        // Deletion waits for the event loop, because this call may come from a handler of the same
        // view or page, which must outlive that handler.
        fw_.windows_.erase(label);
        (*view)->hide();
        (*view)->deleteLater();
        return {};
    }

    std::expected<std::filesystem::path, std::string> downloads_dir() override {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (folder.isEmpty()) return std::unexpected(std::string("no Downloads folder is known"));
        if (!QFileInfo(folder).isDir()) return std::unexpected("the Downloads folder " + text_of(folder) + " does not exist");
        return std::filesystem::path(text_of(folder));
    }

private:
    std::expected<QWebEngineView*, std::string> find(const std::string& label) const {
        auto it = fw_.windows_.find(label);
        if (it == fw_.windows_.end() || it->second.isNull()) return std::unexpected("no window `" + label + "`");
        return it->second.data();
    }

    // The connections share one copy of the hooks, freed when the last of them goes. With the page
    // as context object they end when it is destroyed, even the one on the profile, which other
    // windows keep using. The new-window connection also captures `this`, which window_ops() keeps
    // for the whole process.
    void connect_hooks(TavoWebPage* page, BrowserHooks hooks) {
        auto shared = std::make_shared<BrowserHooks>(std::move(hooks));

        QObject::connect(page, &QWebEnginePage::titleChanged, page, [shared](const QString& title) {
            if (shared->title_changed) shared->title_changed(text_of(title));
        });

        QObject::connect(page, &QWebEnginePage::loadingChanged, page, [shared](const QWebEngineLoadingInfo& info) {
            if (!shared->page_load) return;
            // Stopped and failed loads count as finished too, so `finished` does not mean that the
            // page loaded successfully.
            auto event = info.status() == QWebEngineLoadingInfo::LoadStartedStatus ? PageLoadEvent::started
                                                                                    : PageLoadEvent::finished;
            shared->page_load(text_of(info.url().toString(QUrl::FullyEncoded)), event);
        });

        QObject::connect(page, &QWebEnginePage::newWindowRequested, page,
                         [this, page, shared](QWebEngineNewWindowRequest& request) {
                             open_new_window(page, *shared, request);
                         });

        // The profile is shared by every window: only the main page's downloads are ours.
        QObject::connect(page->profile(), &QWebEngineProfile::downloadRequested, page,
                         [page, shared](QWebEngineDownloadRequest* download) {
                             if (download->page() != page) return;
                             start_download(*shared, download);
                         });
    }

    // Folder and name must be set before accept(), since Qt does not let them change afterwards.
    static void start_download(const BrowserHooks& hooks, QWebEngineDownloadRequest* download) {
        std::optional<std::filesystem::path> target;
        if (hooks.download_requested) target = hooks.download_requested(text_of(download->suggestedFileName()));
        // Without a hook, or when it returns no path, the download is cancelled and
        // download_finished is not called.
        if (!target) {
            download->cancel();
            return;
        }
        download->setDownloadDirectory(QString::fromStdString(target->parent_path().string()));
        download->setDownloadFileName(QString::fromStdString(target->filename().string()));
        // Copied because `hooks` is a reference, while the download ends after this function has
        // returned.
        auto finished = hooks.download_finished;
        std::filesystem::path path = *target;
        QObject::connect(download, &QWebEngineDownloadRequest::isFinishedChanged, download,
                         [download, finished, path] {
                             if (!download->isFinished() || !finished) return;
                             // A cancelled or interrupted download finishes as well, and is
                             // reported with false.
                             finished(path, download->state() == QWebEngineDownloadRequest::DownloadCompleted);
                         });
        download->accept();
    }

    // A popup for the request when the hook asks for one; otherwise the request stays
    // unhandled and the page's createWindow refuses it.
    void open_new_window(TavoWebPage* opener, const BrowserHooks& hooks, QWebEngineNewWindowRequest& request) {
        NewWindowRequest asked;
        asked.url = text_of(request.requestedUrl().toString(QUrl::FullyEncoded));
        QRect geometry = request.requestedGeometry();
        // Both sides must be positive: a request of 0 by 600 reaches the hook without a geometry.
        if (geometry.width() > 0 && geometry.height() > 0)
            asked.geometry = WindowGeometry{geometry.x(), geometry.y(), geometry.width(), geometry.height()};
        if (!hooks.new_window) return;
        auto popup = hooks.new_window(asked);
        if (!popup) return;
        // The hook has already answered as if a popup would follow, so popup_failed tells the
        // program that none did.
        if (fw_.window_exists(popup->label)) {
            if (hooks.popup_failed) hooks.popup_failed(asked, "a window with label `" + popup->label + "` already exists");
            return;
        }
        auto* view = new QWebEngineView();
        view->setAttribute(Qt::WA_DeleteOnClose, true);  // a closed sign-in window is gone for good
        view->setWindowTitle(QString::fromStdString(popup->title));
        if (popup->geometry) {
            view->resize(popup->geometry->width, popup->geometry->height);
            view->move(popup->geometry->x, popup->geometry->y);
        }
        // Sharing the opener's profile gives the popup the same cookies and storage. It gets none
        // of the opener's hooks, and its downloads fail the page test in connect_hooks.
        auto* page = new QWebEnginePage(opener->profile(), view);
        // No feature of the sign-in page is granted; an unanswered request would hang it.
        QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                         [page](const QUrl& origin, QWebEnginePage::Feature feature) {
                             page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                         });
        // A script's window.close() closes the view, which WA_DeleteOnClose then deletes; the
        // entry left in windows_ tests null, so find() reports no window.
        QObject::connect(page, &QWebEnginePage::windowCloseRequested, view, &QWidget::close);
        view->setPage(page);
        request.openIn(page);
        fw_.windows_[popup->label] = view;
        view->show();
    }

    QtFramework& fw_;
};

// Built on first use and the same object afterwards; it refers to this framework, which must
// outlive its use.
WindowOps& QtFramework::window_ops() {
    if (!window_ops_) window_ops_ = new QtWindowOps(*this);  // lives until the process ends
    return *window_ops_;
}

}  // namespace platform::qt
