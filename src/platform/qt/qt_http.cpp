// The updater's HTTPS GET: a network manager and an event loop of the calling worker's own,
// so the main thread never waits on the network.
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "platform/qt/qt_framework.h"

namespace platform::qt {

std::expected<HttpResponse, std::string> QtFramework::http_get(const HttpRequest& request) {
    if (is_main_thread()) return std::unexpected(std::string("network requests are not made on the main thread"));
    // Strict mode rejects a malformed address instead of repairing it, so the scheme and host
    // checks see what the caller wrote.
    QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty())
        return std::unexpected(std::string("not an https address"));

    // These objects belong to the calling thread, and their signals and timers are served only
    // while this local loop runs.
    QEventLoop loop;
    QNetworkAccessManager manager;
    // The proxy environment variables (https_proxy, no_proxy) as the system configuration.
    auto proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    if (!proxies.isEmpty()) manager.setProxy(proxies.first());

    QNetworkRequest call(url);
    // Redirects only to https, never downgraded.
    call.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    call.setMaximumRedirectsAllowed(5);
    if (!request.accept.empty()) call.setRawHeader("Accept", QByteArray::fromStdString(request.accept));

    // Declared after the manager so that it is destroyed first; the manager is the reply's parent
    // and would otherwise delete it a second time.
    std::unique_ptr<QNetworkReply> reply(manager.get(call));
    std::string body;
    enum class Stop { None, TooLarge, Deadline, Cancelled } stop = Stop::None;
    auto abort_for = [&](Stop why) {
        // The first reason wins, so a later timer cannot change the reported error. Aborting makes
        // the reply emit finished, which ends the loop.
        if (stop == Stop::None) stop = why;
        reply->abort();
    };
    auto take = [&] {
        QByteArray chunk = reply->readAll();
        // Counted before appending, so body never exceeds the limit. With max_bytes 1000 and 900
        // held, a chunk of 100 is kept, while one of 101 aborts the request and is dropped.
        if (body.size() + static_cast<std::size_t>(chunk.size()) > request.max_bytes) {
            abort_for(Stop::TooLarge);
            return;
        }
        body.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Turns down a too large answer before its body is read. The header may be absent, so take
        // still counts what really arrives.
        if (length.isValid() && length.toULongLong() > request.max_bytes) abort_for(Stop::TooLarge);
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

    // A deadline for the whole request: an idle timeout alone never trips on a trickle.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { abort_for(Stop::Deadline); });
    deadline.start(static_cast<int>(request.deadline.count()));
    QTimer cancel_poll;
    // The flag cannot wake the loop by itself, so it is polled; a cancel is noticed after about
    // 100 ms at most.
    if (request.cancel) {
        QObject::connect(&cancel_poll, &QTimer::timeout, &loop, [&] {
            if (request.cancel->load()) abort_for(Stop::Cancelled);
        });
        cancel_poll.start(100);
    }

    // A reply that has already finished will not emit the signal again, and the loop would then
    // wait for the deadline.
    if (!reply->isFinished()) loop.exec();
    // Picks up bytes left unread at the end. This may still set TooLarge, so it has to come before
    // the switch.
    if (stop == Stop::None && reply->bytesAvailable() > 0) take();

    switch (stop) {
        case Stop::TooLarge:
            return std::unexpected("the answer is larger than " + std::to_string(request.max_bytes) + " bytes");
        case Stop::Deadline:
            // Whole seconds: a deadline of 30000 ms reads as 30 s, one of 1500 ms as 1 s.
            return std::unexpected("no whole answer within " + std::to_string(request.deadline.count() / 1000) + " s");
        case Stop::Cancelled:
            return std::unexpected(std::string("the program is quitting"));
        case Stop::None:
            break;
    }
    QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer came, for example because the host was not found or the
    // connection was refused.
    if (!status.isValid()) return std::unexpected(reply->errorString().toStdString());
    // Qt also reports statuses such as 404 as errors, and those go to the caller as responses. An
    // error beside a 2xx status means that the transfer itself failed, so the partial body is not
    // returned.
    if (reply->error() != QNetworkReply::NoError && status.toInt() >= 200 && status.toInt() < 300)
        return std::unexpected(reply->errorString().toStdString());
    return HttpResponse{status.toInt(), std::move(body)};
}

}  // namespace platform::qt
