#include "platform/qt/qt_page_host.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineView>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "pages/page_address.h"
#include "platform/qt/qt_channel_scripts.h"
#include "platform/qt/qt_framework.h"
#include "platform/xdg_folders.h"
#include "shell/diag_log.h"

namespace platform::qt {
namespace {

// Creates `dir` and its missing parents, each 0700, and tightens `dir` itself to 0700.
bool make_private_dir(const std::filesystem::path& dir) {
    std::filesystem::path partial;
    for (const auto& part : dir) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return ::chmod(dir.c_str(), 0700) == 0;
}

// The profile's folders: cookies (the sign-in) and storage under the data folder, the
// cache under the cache folder; both only the user's.
QString profile_folder(XdgKind kind, std::string_view identifier, const char* name) {
    auto base = xdg_app_folder(kind, identifier);
    if (!base) {
        tavo::diag_log(fmt::format("ui: no folder for the web profile: {}", base.error()));
        return {};
    }
    auto dir = *base / name;
    if (!make_private_dir(dir)) tavo::diag_log(fmt::format("ui: cannot make the web profile folder {}", dir.string()));
    return QString::fromStdString(dir.string());
}

QWebEngineScript page_script(const char* name, const QString& source, quint32 world) {
    QWebEngineScript script;
    script.setName(QString::fromUtf8(name));
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    // Frames inside a page get no channel: only the top document speaks for its window.
    script.setRunsOnSubFrames(false);
    return script;
}

}  // namespace

bool is_local_origin(const QUrl& origin) {
    return origin.scheme() == QLatin1String(tavo::local_page_scheme.data(), tavo::local_page_scheme.size()) &&
           origin.host() == QLatin1String(tavo::local_page_host.data(), tavo::local_page_host.size()) &&
           origin.port() == -1 && origin.userInfo().isEmpty();
}

PageSchemeHandler::PageSchemeHandler(const tavo::AppContext& context, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), context_(context) {}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    auto page = tavo::serve_local_request(context_.pages, context_.config.content_security_policy,
                                          job->requestUrl().toString(QUrl::FullyEncoded).toStdString());
    switch (page.status) {
        case tavo::PageStatus::served: {
            auto* body = new QBuffer(job);  // lives as long as the job
            body->setData(QByteArray(page.body.data(), static_cast<qsizetype>(page.body.size())));
            body->open(QIODevice::ReadOnly);
            job->reply(QByteArray::fromStdString(page.content_type), body);
            return;
        }
        case tavo::PageStatus::damaged:
            tavo::diag_log(fmt::format("ui: {}", page.error));
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
            return;
        case tavo::PageStatus::not_found:
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
    }
}

ChannelObject::ChannelObject(PageHost& host, std::string label, const tavo::PermissionTable& table)
    : host_(host), channel_(std::move(label), table) {}

QString ChannelObject::call(const QString& message) {
    QByteArray text = message.toUtf8();
    try {
        auto outcome = channel_.handle(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                                       host_.command_handler());
        // An event a page sends goes to the pages' listeners, never to native handlers.
        if (outcome.event) host_.deliver(outcome.event->target_label, outcome.event->event, outcome.event->payload);
        return QString::fromStdString(outcome.reply);
    } catch (const std::exception& error) {
        // Nothing may leave a slot of the event loop; the page gets a plain failure.
        tavo::diag_log(fmt::format("ui: a call from `{}` failed: {}", channel_.label(), error.what()));
        return QString::fromStdString(tavo::reply_error("the call failed"));
    }
}

TavoWebPage::TavoWebPage(PageHost& host, QWebEngineProfile* profile, const std::string& label, QObject* parent)
    : QWebEnginePage(profile, parent),
      label_(label),
      web_channel_(new QWebChannel(this)),
      object_(new ChannelObject(host, label, host.context_.permissions)) {
    object_->setParent(this);
    web_channel_->registerObject(QStringLiteral("tavo"), object_);
    setWebChannel(web_channel_, QWebEngineScript::ApplicationWorld);

    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        auto& gate = object_->channel().gate();
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) gate.load_started();
        else gate.load_ended();
    });
    // Local pages get no camera, microphone, screen, location or notification, and never
    // the full screen. Feature requests of the service's pages are the main window's.
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
        if (is_local_origin(origin)) setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
    connect(this, &QWebEnginePage::fullScreenRequested, this, [](QWebEngineFullScreenRequest request) {
        if (is_local_origin(request.origin())) request.reject();
    });
    // windowCloseRequested is left unconnected: a page never closes one of our windows.
}

void TavoWebPage::navigate(const QUrl& url) {
    object_->channel().gate().native_navigation_started();
    setUrl(url);
}

QWebEnginePage* TavoWebPage::createWindow(WebWindowType) {
    // No page opens a window of its own; native code makes every window of the program.
    return nullptr;
}

PageHost::PageHost(const tavo::AppContext& context)
    : context_(context), profile_(new QWebEngineProfile(QStringLiteral("tavo"))) {
    const std::string& identifier = context.config.identifier;
    if (auto storage = profile_folder(XdgKind::Data, identifier, "web-profile"); !storage.isEmpty())
        profile_->setPersistentStoragePath(storage);
    if (auto cache = profile_folder(XdgKind::Cache, identifier, "web-cache"); !cache.isEmpty())
        profile_->setCachePath(cache);
    // Local pages are local content, which by default reaches no remote address at all; the
    // status page must probe the web app. Where they may connect is the page policy's to say.
    profile_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    profile_->installUrlSchemeHandler(QByteArray::fromStdString(std::string(tavo::local_page_scheme)),
                                      new PageSchemeHandler(context, profile_));

    profile_->scripts()->insert(page_script("tavo-ipc", main_world_script(), QWebEngineScript::MainWorld));
    if (auto channel = channel_world_script()) {
        profile_->scripts()->insert(page_script("tavo-channel", *channel, QWebEngineScript::ApplicationWorld));
    } else {
        tavo::diag_log("ui: the page channel cannot start: Qt's qwebchannel.js is missing");
    }
}

TavoWebPage* PageHost::create_page(const std::string& label, QObject* parent) {
    auto* page = new TavoWebPage(*this, profile_, label, parent);
    pages_[label] = page;
    return page;
}

void PageHost::deliver(const std::optional<std::string>& label, const std::string& event,
                       const std::string& payload_json) {
    for (auto& [page_label, page] : pages_) {
        if (!page || (label && *label != page_label)) continue;
        ChannelObject& object = page->channel_object();
        for (const auto& message : object.channel().deliveries(event, payload_json)) {
            emit object.event(QString::fromStdString(message));
        }
    }
}

PageHost& QtFramework::page_host() {
    if (!page_host_) {
        const tavo::AppContext* context = tavo::app_context();
        if (!context) {
            std::fprintf(stderr, "[tavo-desktop] the application context was not built before the framework\n");
            std::abort();
        }
        page_host_ = new PageHost(*context);  // lives until the process ends, like the profile
    }
    return *page_host_;
}

void QtFramework::load_window_page(QWebEngineView* view, const std::string& label, const QUrl& url) {
    auto* page = page_host().create_page(label, view);
    view->setPage(page);
    page->navigate(url);
}

void QtFramework::set_command_handler(CommandHandler handler) { page_host().set_command_handler(std::move(handler)); }

void QtFramework::emit_to(const std::string& label, const std::string& event, const std::string& payload_json) {
    // Always queued, so events reach the page in the order they were sent.
    post([this, label, event, payload_json] { page_host().deliver(label, event, payload_json); });
}

void QtFramework::emit_to_every_page(const std::string& event, const std::string& payload_json) {
    post([this, event, payload_json] { page_host().deliver(std::nullopt, event, payload_json); });
}

}  // namespace platform::qt
