// Runs one script in a blank page of the embedded web engine and reports what it says:
//
//   tavo-webview-run SCRIPT [--deadline SECONDS]       (default 60 s)
//
// The view is shown (on the session's display), the script is evaluated in the page
// once about:blank has loaded, and every console message goes to standard output, one
// line each. First line: "WEBVIEW-CHROMIUM <version>", the engine's own Chromium.
// The script ends the run with a console line "WEBVIEW-DONE <failures> ...".
//
// Exit status: 0 when the script reports no failures, 1 when it reports some, 2 when
// the run is broken (usage, unreadable script, page not loaded, uncaught error,
// render process gone, malformed done line), 3 when the deadline passes first.
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <cstdio>

namespace {

constexpr int kFailed = 1;
constexpr int kBroken = 2;
constexpr int kDeadline = 3;

void out(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void note(const QString& line) {
    std::fprintf(stderr, "webview-run: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

// Ends the event loop once with the first status given.
class Outcome {
public:
    void finish(int status) {
        if (done_) return;
        done_ = true;
        QTimer::singleShot(0, qApp, [status] { QApplication::exit(status); });
    }

private:
    bool done_ = false;
};

class RelayPage : public QWebEnginePage {
public:
    RelayPage(QWebEngineProfile* profile, Outcome& outcome) : QWebEnginePage(profile), outcome_(outcome) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override {
        out(message);
        // An exception nobody caught: the script stopped part-way, whatever it printed.
        if (level == ErrorMessageLevel && message.startsWith(QLatin1String("Uncaught"))) {
            note(QStringLiteral("uncaught error at %1:%2").arg(source).arg(line));
            outcome_.finish(kBroken);
            return;
        }
        static const QLatin1String done("WEBVIEW-DONE ");
        if (!message.startsWith(done)) return;
        bool ok = false;
        const int failures = message.mid(done.size()).section(QLatin1Char(' '), 0, 0).toInt(&ok);
        if (!ok || failures < 0) {
            note(QStringLiteral("malformed done line: %1").arg(message));
            outcome_.finish(kBroken);
            return;
        }
        outcome_.finish(failures == 0 ? 0 : kFailed);
    }

private:
    Outcome& outcome_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    QString scriptPath;
    int deadlineSeconds = 60;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--deadline") && i + 1 < args.size()) {
            bool ok = false;
            deadlineSeconds = args[++i].toInt(&ok);
            if (!ok || deadlineSeconds <= 0) {
                note(QStringLiteral("--deadline takes a positive number of seconds"));
                return kBroken;
            }
        } else if (scriptPath.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
            scriptPath = args[i];
        } else {
            note(QStringLiteral("usage: tavo-webview-run SCRIPT [--deadline SECONDS]"));
            return kBroken;
        }
    }
    if (scriptPath.isEmpty()) {
        note(QStringLiteral("usage: tavo-webview-run SCRIPT [--deadline SECONDS]"));
        return kBroken;
    }
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly)) {
        note(QStringLiteral("cannot read %1: %2").arg(scriptPath, file.errorString()));
        return kBroken;
    }
    const QString script = QString::fromUtf8(file.readAll());
    if (script.trimmed().isEmpty()) {
        note(QStringLiteral("%1 is empty").arg(scriptPath));
        return kBroken;
    }

    out(QStringLiteral("WEBVIEW-CHROMIUM %1").arg(QLatin1String(qWebEngineChromiumVersion())));

    Outcome outcome;
    // Off the record: nothing of the run is kept on disk.
    QWebEngineProfile profile;
    RelayPage page(&profile, outcome);
    QWebEngineView view;
    view.setPage(&page);

    QObject::connect(&page, &QWebEnginePage::renderProcessTerminated,
                     [&](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                         note(QStringLiteral("the render process ended (status %1, code %2)").arg(status).arg(code));
                         outcome.finish(kBroken);
                     });
    bool started = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) {
        if (started) return;
        started = true;
        if (!ok) {
            note(QStringLiteral("the blank page did not load"));
            outcome.finish(kBroken);
            return;
        }
        page.runJavaScript(script);
    });
    QTimer::singleShot(deadlineSeconds * 1000, &app, [&] {
        note(QStringLiteral("no WEBVIEW-DONE line within %1 s").arg(deadlineSeconds));
        outcome.finish(kDeadline);
    });

    view.resize(800, 600);
    view.show();
    page.setUrl(QUrl(QStringLiteral("about:blank")));
    // Declared profile, page, view: they go in the reverse order, the page before its profile.
    return app.exec();
}
