#pragma once
// Web pages of the program's windows: one named, persistent profile, the local page scheme,
// and per window a page with its command channel.
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlSchemeHandler>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "pages/app_context.h"
#include "pages/page_channel.h"
#include "platform/framework.h"

namespace platform::qt {

class PageHost;

// Serves the embedded pages at the local page address.
class PageSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit PageSchemeHandler(const tavo::AppContext& context, QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    const tavo::AppContext& context_;
};

// The one object published on a page's channel: one method, and the event signal.
class ChannelObject final : public QObject {
    Q_OBJECT
public:
    ChannelObject(PageHost& host, std::string label, const tavo::PermissionTable& table);
    Q_INVOKABLE QString call(const QString& message);

    tavo::PageChannel& channel() { return channel_; }

signals:
    void event(const QString& message);

private:
    PageHost& host_;
    tavo::PageChannel channel_;
};

// A window's page: its channel, and the browser features local pages never get.
class TavoWebPage final : public QWebEnginePage {
    Q_OBJECT
public:
    TavoWebPage(PageHost& host, QWebEngineProfile* profile, const std::string& label, QObject* parent);

    const std::string& label() const { return label_; }
    ChannelObject& channel_object() { return *object_; }
    // Loads `url`; calls from the old document are refused from now on.
    void navigate(const QUrl& url);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    std::string label_;
    QWebChannel* web_channel_;
    ChannelObject* object_;
};

class PageHost final : public QObject {
    Q_OBJECT
public:
    // The context must have been built; the profile lives until the process ends.
    explicit PageHost(const tavo::AppContext& context);

    TavoWebPage* create_page(const std::string& label, QObject* parent);
    void set_command_handler(CommandHandler handler) { handler_ = std::move(handler); }
    const CommandHandler& command_handler() const { return handler_; }

    // Hands an event to the listeners of one window's page, or of every page; main thread.
    void deliver(const std::optional<std::string>& label, const std::string& event, const std::string& payload_json);

private:
    friend class TavoWebPage;

    const tavo::AppContext& context_;
    QWebEngineProfile* profile_;
    CommandHandler handler_;
    std::map<std::string, QPointer<TavoWebPage>> pages_;
};

// A local page's origin as the browser reports it (feature and full-screen requests).
bool is_local_origin(const QUrl& origin);

}  // namespace platform::qt
