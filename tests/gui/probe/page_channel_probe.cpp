// Drives the page side of the framework in the real web view: the local page scheme with a
// test-only page table, the page policy, the command channel with its permission check, and
// the refusal of calls from a document that is being replaced. Prints one line per check,
// "CHECK <name> PASS|FAIL <detail>", then "PROBE-DONE <failures> <checks>".
// Runs inside tests/gui/session (the stand-in answers on the web-app and API hosts).
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "build_values.h"
#include "pages/app_context.h"
#include "pages/embedded_assets.h"
#include "platform/qt/qt_launcher.h"
#include "platform/qt/qt_page_host.h"
#include "shell/version.h"

namespace {

// A brotli stream that stores `text` (under 64 KiB) as it is: one uncompressed meta-block.
std::vector<unsigned char> stored_brotli(const std::string& text) {
    // Bits from the lowest: a 0 for the 16-bit window, a 0 for "not the last block", two 0 bits
    // for a 16-bit length, the length less one from bit 4, and the "uncompressed" flag at bit 20.
    // For "hello" that is 4 << 4 | 1 << 20 = 0x100040, written low byte first as 40 00 10. The
    // text must not be empty: size() - 1 would wrap round and spoil the header.
    std::uint32_t header = static_cast<std::uint32_t>(text.size() - 1) << 4 | 1u << 20;
    std::vector<unsigned char> out{static_cast<unsigned char>(header), static_cast<unsigned char>(header >> 8),
                                   static_cast<unsigned char>(header >> 16)};
    // The 21 header bits are padded with zeros to three whole bytes, because the raw text has to
    // start on a byte boundary.
    out.insert(out.end(), text.begin(), text.end());
    // A last, empty block: its two low bits say "last" and "empty". The block before it was marked
    // as not the last, so the stream would be incomplete without this byte.
    out.push_back(0x03);
    return out;
}

// Checked in a local page of the settings window: what loads, what runs, what is refused.
const std::string probe_js =
    "(function () {\r\n"
    "  var r = { violations: [] };\r\n"
    "  document.addEventListener('securitypolicyviolation', function (e) { r.violations.push(e.effectiveDirective); });\r\n"
    "  var ipc = window.__tavoIpc;\r\n"
    "  r.ipc = typeof (ipc && ipc.invoke);\r\n"
    "  function settle(p) { return p.then(function (v) { return { ok: true, value: v }; }, function (e) { return { ok: false, error: String(e) }; }); }\r\n"
    // A loaded machine's network can refuse the very first request; a policy refuses every try.
    "  function retried(make, tries) { return settle(make()).then(function (x) { return x.ok || tries <= 1 ? x : new Promise(function (ok) { setTimeout(ok, 400); }).then(function () { return retried(make, tries - 1); }); }); }\r\n"
    "  document.addEventListener('DOMContentLoaded', function () {\r\n"
    "    r.inlineRan = window.inlineRan === true;\r\n"
    "    r.brand = getComputedStyle(document.documentElement).getPropertyValue('--v3-brand').trim();\r\n"
    "    r.os = document.documentElement.getAttribute('data-os');\r\n"
    "    var meta = document.head.firstElementChild;\r\n"
    "    r.meta = meta && meta.getAttribute('http-equiv') === 'Content-Security-Policy' ? meta.getAttribute('content') : null;\r\n"
    "    var heard = null;\r\n"
    "    var logo = document.getElementById('logo');\r\n"
    "    Promise.all([\r\n"
    "      settle(ipc.invoke('get_state', {})).then(function (x) { r.getState = x; }),\r\n"
    "      settle(ipc.invoke('receive_note', { text: 'x', viaClipboard: false })).then(function (x) { r.receiveNote = x; }),\r\n"
    "      settle(fetch('@API_ORIGIN@/ping', { mode: 'no-cors' })).then(function (x) { r.thirdOrigin = x.ok; }),\r\n"
    "      retried(function () { return fetch('@WEB_APP_ORIGIN@/', { mode: 'no-cors' }); }, 5).then(function (x) { r.webApp = x.ok; r.webAppError = x.error; }),\r\n"
    "      settle(ipc.listen('probe-event', function (e) { heard = e.payload; }).then(function () {\r\n"
    "        return ipc.emit('probe-event', { n: 1 });\r\n"
    "      }).then(function () { return new Promise(function (ok) { setTimeout(ok, 300); }); })).then(function () { r.heard = heard; }),\r\n"
    "      new Promise(function (ok) { if (logo.complete) ok(); else { logo.onload = ok; logo.onerror = ok; } })\r\n"
    "        .then(function () { r.logoWidth = logo.naturalWidth; })\r\n"
    "    ]).then(function () {\r\n"
    "      r.resources = performance.getEntriesByType('resource').map(function (e) { return e.name; });\r\n"
    "      r.done = true;\r\n"
    "      window.__probe = r;\r\n"
    "    });\r\n"
    "  });\r\n"
    "})();\r\n";

// probe.js is a plain blocking script in the head, so its violation listener is in place before
// the parser reaches the inline script in the body. That script should be refused, and inlineRan
// tells whether it ran.
const std::string probe_html =
    "<!doctype html>\n<html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"tavo-tokens.css\">"
    "<script src=\"tray-hint.js\"></script><script src=\"probe.js\"></script></head>\n"
    "<body><img id=\"logo\" src=\"logo.svg\"><script>window.inlineRan = true;</script></body></html>\n";

const std::string main_html = "<!doctype html>\n<html><head><meta charset=\"utf-8\"></head><body>main</body></html>\n";

// Runs the queued steps one after another on the event loop and keeps the tally. Page answers
// arrive in callbacks long after the step function has returned, so those callbacks may refer to
// main's locals but must copy what is local to a step.
struct Probe {
    QWebEngineView settings_view;
    QWebEngineView main_view;
    platform::qt::TavoWebPage* settings = nullptr;
    platform::qt::TavoWebPage* main = nullptr;
    std::vector<std::string> handled;  // "label command origin" of every call the handler saw
    int failures = 0;
    int checks = 0;
    // A step receives a callback that starts the next step. It has to call it once, after its last
    // check; without that call the run stands still until the time limit in main.
    std::deque<std::function<void(std::function<void()>)>> steps;

    void check(const std::string& name, bool ok, const std::string& detail) {
        ++checks;
        if (!ok) ++failures;
        std::printf("CHECK %s %s %s\n", name.c_str(), ok ? "PASS" : "FAIL", detail.c_str());
        std::fflush(stdout);
    }

    // Polls `expression` in the page's own world until it gives a non-empty text.
    void wait_for(QWebEnginePage* page, const QString& expression, int tries, std::function<void(QString)> then) {
        // The script's value comes back asynchronously, so each try is a callback that either
        // finishes or schedules the next one 100 ms later. An undefined or null value also reads
        // as empty text and means "not yet". 200 tries give the page about 20 seconds; after that
        // `then` gets a null string, so the caller's checks can fail instead of the step hanging.
        page->runJavaScript(expression, [this, page, expression, tries, then](const QVariant& value) {
            QString text = value.toString();
            if (!text.isEmpty()) return then(text);
            if (tries <= 0) return then(QString());
            QTimer::singleShot(100, [this, page, expression, tries, then] { wait_for(page, expression, tries - 1, then); });
        });
    }

    // Calls a command from the page and waits for its settled result as JSON text.
    void call(QWebEnginePage* page, const QString& command, const QString& args, std::function<void(QJsonObject)> then) {
        // The answer is left in window.__call, cleared first so that the poll can't pick up the
        // answer to an earlier call. With this one slot, calls on a page must follow each other,
        // not overlap. Command and args are pasted in as JavaScript source, so the command may
        // hold no quote.
        page->runJavaScript(
            "window.__call = null; window.__tavoIpc.invoke('" + command + "', " + args +
            ").then(function (v) { window.__call = JSON.stringify({ ok: true, value: v }); },"
            " function (e) { window.__call = JSON.stringify({ ok: false, error: String(e) }); }); ''");
        // With no answer after about 10 seconds the text is empty and parses to an empty object:
        // "ok" then reads as false and "error" as empty, which fails a check for either outcome.
        wait_for(page, "window.__call || ''", 100,
                 [then](QString text) { then(QJsonDocument::fromJson(text.toUtf8()).object()); });
    }

    void next() {
        // Exit status 1 means at least one failed check, 0 none. Setup errors return 2 and the
        // time limit exits with 3.
        if (steps.empty()) {
            std::printf("PROBE-DONE %d %d\n", failures, checks);
            std::fflush(stdout);
            QApplication::exit(failures ? 1 : 0);
            return;
        }
        // The step is moved out and popped before it runs, because it may call next() again before
        // it returns, and that call must find the following step at the front.
        auto step = std::move(steps.front());
        steps.pop_front();
        step([this] { next(); });
    }

    // Entries stay for the whole run, so a negative check is meaningful only for a label, command
    // and origin that no earlier step was allowed to use together.
    bool handler_saw(const std::string& entry) const {
        return std::find(handled.begin(), handled.end(), entry) != handled.end();
    }
};

// Compact form has no line breaks, so a check's detail stays on its one output line.
QString text_of(const QJsonObject& object) { return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)); }

}  // namespace

int main(int argc, char** argv) {
    // Qt WebEngine accepts custom schemes only before the application object exists, so this has
    // to stay ahead of QApplication.
    platform::qt::QtLauncher().register_page_scheme();
    QApplication application(argc, argv);

    const std::string web_app(tavo::build::production_origin);
    std::string script = probe_js;
    auto fill = [&script](const std::string& mark, const std::string& value) {
        // The search starts from the beginning after each replacement, so a value that contained
        // its own mark would never let the loop end.
        for (auto at = script.find(mark); at != std::string::npos; at = script.find(mark)) script.replace(at, mark.size(), value);
    };
    fill("@API_ORIGIN@", std::string(tavo::build::production_api_origin));
    fill("@WEB_APP_ORIGIN@", web_app);

    // The real shared files, plus the probe's own pages.
    std::deque<std::string> keys;
    // Adding to the end of a deque doesn't move the elements already there, so whatever in `files`
    // points into a key or stream stays valid while more pages are added.
    std::deque<std::vector<unsigned char>> streams;
    std::vector<tavo::PageFile> files;
    auto add = [&](const std::string& key, const std::string& text) {
        keys.push_back(key);
        streams.push_back(stored_brotli(text));
        files.push_back({keys.back(), streams.back(), text.size()});
    };
    auto real = tavo::embedded::embedded_pages();
    for (const auto& file : real.files) {
        // These are the three shared files that probe.html asks for. They are unpacked and stored
        // again through add(), like the probe's own pages.
        if (file.key == "/tavo-tokens.css" || file.key == "/tray-hint.js" || file.key == "/logo.svg")
            add(std::string(file.key), *tavo::decompress_page_file(file));
    }
    add("/probe.html", probe_html);
    add("/probe.js", script);
    add("/main.html", main_html);
    // Pages were added in no particular order; sorted, /main.html comes before /probe.html and
    // /probe.js, and /tavo-tokens.css before /tray-hint.js. This has to happen before the table is
    // built from `files`.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    // Taken after the origins are filled in, since the hash must match the script text as served.
    // The inline script's hash is left out of the list on purpose of the test: the policy has to
    // refuse it. `hashes` holds a view, so probe_hash must outlive it.
    std::string probe_hash = tavo::script_hash_source(script);
    std::vector<std::string_view> hashes{probe_hash};
    tavo::EmbeddedPages pages{files, hashes, {}};

    auto context = tavo::generated_context({tavo::app_version(), std::string(tavo::build::app_identifier), web_app,
                                            std::string(tavo::build::staging_origin), ""},
                                           pages);
    if (!context) {
        std::printf("PROBE-ERROR %s\n", context.error().c_str());
        return 2;
    }
    platform::qt::PageHost host(*context);
    // Declared after the application and the host, so the views are destroyed before both of them.
    Probe probe;
    // Every call that gets here succeeds, so a refusal seen by a page was decided before the
    // handler, by the host's own permission check.
    host.set_command_handler([&probe](const platform::CommandCall& call) {
        probe.handled.push_back(call.label + " " + call.command + " " + call.origin);
        return platform::CommandReply::success("{\"handled\":true}");
    });
    probe.settings = host.create_page("settings", &probe.settings_view);
    probe.settings_view.setPage(probe.settings);
    probe.main = host.create_page("main", &probe.main_view);
    probe.main_view.setPage(probe.main);
    probe.settings_view.resize(400, 300);
    probe.main_view.resize(400, 300);
    probe.settings_view.show();
    probe.main_view.show();

    // 1. A local page of the settings window.
    probe.steps.push_back([&](auto done) {
        probe.settings->navigate(QUrl("tavo-page://local/probe.html"));
        // probe.js sets window.__probe when all its parts have settled, including up to five tries
        // to reach the web app, so the poll never sees a half-filled result.
        probe.wait_for(probe.settings, "window.__probe ? JSON.stringify(window.__probe) : ''", 200, [&, done](QString text) {
            auto r = QJsonDocument::fromJson(text.toUtf8()).object();
            probe.check("local-page-ran", r.value("ipc").toString() == "function", text.toStdString());
            probe.check("tokens-applied", r.value("brand").toString() == "#0099ff", r.value("brand").toString().toStdString());
            probe.check("os-marker", r.value("os").toString() == "linux", r.value("os").toString().toStdString());
            // The page waits for the image's load or its error alike; a logo that failed to load
            // has a natural width of 0.
            probe.check("logo-served", r.value("logoWidth").toInt() > 0, std::to_string(r.value("logoWidth").toInt()));
            // Everything but the page's one deliberate fetch of the web app came from the table.
            bool local_only = true;
            for (const auto& name : r.value("resources").toArray()) {
                // The web app's address must match in full, with its closing slash, so a request
                // for any other path there fails the check.
                local_only = local_only && (name.toString().startsWith("tavo-page://local/") ||
                                            name.toString() == QString::fromStdString(web_app + "/"));
            }
            probe.check("nothing-from-network", local_only,
                        QJsonDocument(r.value("resources").toArray()).toJson(QJsonDocument::Compact).toStdString());
            // The default of true makes a missing result count as "the script ran", and so as a
            // failure. The third-origin check below does the same.
            probe.check("inline-script-blocked", !r.value("inlineRan").toBool(true),
                        QJsonDocument(r.value("violations").toArray()).toJson(QJsonDocument::Compact).toStdString());
            QString meta = r.value("meta").toString();
            // The page reports null unless the policy is the very first element of the head.
            // probe_html itself starts with the charset element, so the policy has to be put in
            // front of it when the page is served.
            probe.check("policy-element-first-in-head",
                        meta.startsWith("default-src 'self'; script-src 'self' ") &&
                            meta.contains(QString::fromStdString(probe_hash)),
                        meta.toStdString());
            probe.check("third-origin-refused", r.value("thirdOrigin").toBool(true) == false, "");
            probe.check("web-app-origin-allowed", r.value("webApp").toBool(false), r.value("webAppError").toString().toStdString());
            // Both ends are compared: the page got a successful answer, and the handler saw the
            // call with the right window label and origin.
            probe.check("allowed-call-answered",
                        r.value("getState").toObject().value("ok").toBool() &&
                            probe.handler_saw("settings get_state tavo-page://local"),
                        text_of(r.value("getState").toObject()).toStdString());
            // The text is compared exactly, so the promise must reject with the bare message: an
            // Error object would turn into "Error: Command ...".
            probe.check("refused-call-text",
                        r.value("receiveNote").toObject().value("error").toString() ==
                                "Command receive_note not allowed by ACL" &&
                            !probe.handler_saw("settings receive_note tavo-page://local"),
                        text_of(r.value("receiveNote").toObject()).toStdString());
            probe.check("page-event-heard", r.value("heard").toObject().value("n").toInt() == 1,
                        text_of(r.value("heard").toObject()).toStdString());
            done();
        });
    });

    // 2. A call sent by the old document while native code navigates main is refused.
    probe.steps.push_back([&](auto done) {
        // Loads the document that will be the old one, and waits until it has its command channel.
        probe.main->navigate(QUrl("tavo-page://local/main.html"));
        probe.wait_for(probe.main, "window.__tavoIpc && document.readyState === 'complete' ? 'ready' : ''", 200,
                       [&, done](QString) {
            // The slot must disconnect itself, but connect() returns the handle after the lambda
            // has been made. A heap copy gives the lambda a place to find it, freed at the first
            // "late-" title.
            auto* titles = new QMetaObject::Connection;
            *titles = QObject::connect(probe.main, &QWebEnginePage::titleChanged, [&, done, titles](const QString& title) {
                // Loading a page changes the title as well; those changes are passed over. This
                // step has no limit of its own, so if no "late-" title comes, the time limit in
                // main ends the run.
                if (!title.startsWith("late-")) return;
                QObject::disconnect(*titles);
                delete titles;
                probe.check("old-document-refused",
                            title == "late-refused:the call came while the page was being replaced" &&
                                !probe.handler_saw("main ui_log tavo-page://local"),
                            title.toStdString());
                done();
            });
            // The stand-in holds this page back, so the old document is still there to answer.
            probe.main->navigate(QUrl(QString::fromStdString(web_app + "/slow-page")));
            // Order matters: the navigation is already under way when the call is sent. The
            // outcome is reported through the title, because a later poll could land in the new
            // document, where the old one's variables are gone.
            probe.main->runJavaScript(
                "window.__tavoIpc.invoke('ui_log', { message: 'late' }).then("
                "function () { document.title = 'late-allowed'; }, function (e) { document.title = 'late-refused:' + e; })");
        });
    });

    // 3. The service's page in main may hand over a note, and nothing of the local pages.
    probe.steps.push_back([&](auto done) {
        // Nothing is navigated here: this waits for the load that step 2 began, so the two must
        // stay in this order. Comparing location.href keeps the old main.html, which is also
        // "complete", from passing as ready.
        QString expected = QString::fromStdString(web_app + "/slow-page");
        probe.wait_for(probe.main,
                       "window.__tavoIpc && document.readyState === 'complete' && location.href === '" + expected +
                           "' ? 'ready' : ''",
                       200, [&, done](QString ready) {
            probe.check("service-page-loaded", ready == "ready", probe.main->url().toString().toStdString());
            probe.call(probe.main, "receive_note", "{ text: 'Note', viaClipboard: false }", [&, done](QJsonObject r) {
                probe.check("service-page-receive-note",
                            r.value("ok").toBool() && probe.handler_saw("main receive_note " + web_app), text_of(r).toStdString());
                // Sent from inside the first call's callback, since both use the same
                // window.__call slot.
                probe.call(probe.main, "save_settings", "{}", [&, done](QJsonObject r2) {
                    probe.check("service-page-save-settings-refused",
                                r2.value("error").toString() == "Command save_settings not allowed by ACL",
                                text_of(r2).toStdString());
                    done();
                });
            });
        });
    });

    // 4. A page of another host in main may call nothing.
    probe.steps.push_back([&](auto done) {
        std::string other = std::string(tavo::build::production_api_origin) + "/probe";
        // Same window and same command as in step 3, where it was allowed; the origin is what
        // differs, so the refusal must depend on it.
        probe.main->navigate(QUrl(QString::fromStdString(other)));
        probe.wait_for(probe.main,
                       "window.__tavoIpc && document.readyState === 'complete' && location.origin === '" +
                           QString::fromStdString(std::string(tavo::build::production_api_origin)) + "' ? 'ready' : ''",
                       200, [&, done](QString ready) {
            probe.check("other-host-loaded", ready == "ready", probe.main->url().toString().toStdString());
            probe.call(probe.main, "receive_note", "{ text: 'Note', viaClipboard: false }", [&, done](QJsonObject r) {
                probe.check("other-host-receive-note-refused",
                            r.value("error").toString() == "Command receive_note not allowed by ACL", text_of(r).toStdString());
                done();
            });
        });
    });

    // Delayed until the event loop runs, as the steps live on page callbacks and timers.
    QTimer::singleShot(0, [&] { probe.next(); });
    // Ends a run in which some step never reports back. The word "timeout" stands where the
    // failure count would be, followed by the checks made so far.
    QTimer::singleShot(90000, [&] {
        std::printf("PROBE-DONE timeout %d\n", probe.checks);
        std::fflush(stdout);
        QApplication::exit(3);
    });
    return application.exec();
}
