// The page engine in the real web view with the real framework, app command handler and
// request envelope: installed on a page of a web-app host with its frozen hooks, a request
// answered by id through emr_event and assist_event, the maintenance report, the one-time
// tray hint, nothing on another service host, where a request is refused at once, and a
// request to a web-app page without the engine, which ends at its deadline.
// Prints "CHECK <name> PASS|FAIL <detail>" per check, then "PROBE-DONE <failures> <checks>".
// Runs inside tests/gui/session (the stand-in answers on the web-app and API hosts).
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "assist/assist_requests.h"
#include "assist/assist_state.h"
#include "build_values.h"
#include "dictation/ptt_state.h"
#include "dictation/visit_state.h"
#include "emr/emr_state.h"
#include "emr/engine_requests.h"
#include "pages/app_context.h"
#include "pages/app_invoke.h"
#include "pages/page_load.h"
#include "platform/qt/qt_launcher.h"
#include "settings/settings.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"

// After the program's headers: Qt's keyword macros (`slots`, `signals`) must not reach them.
#include <QApplication>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

using tavo::App;

struct Probe {
    App app;
    std::filesystem::path settings_file;
    std::mutex mutex;
    std::vector<std::string> calls;  // "label command args" of every page call
    std::vector<std::string> lines;  // the log
    std::function<void(const std::string&)> on_loaded;
    int failures = 0;
    int checks = 0;
    std::deque<std::function<void(std::function<void()>)>> steps;

    void check(const std::string& name, bool ok, const std::string& detail) {
        ++checks;
        if (!ok) ++failures;
        std::printf("CHECK %s %s %s\n", name.c_str(), ok ? "PASS" : "FAIL", detail.c_str());
        std::fflush(stdout);
    }

    QWebEnginePage* page() {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* view = qobject_cast<QWebEngineView*>(widget)) return view->page();
        return nullptr;
    }

    // The value of `expression` in the page's own world, as text.
    void evaluate(const QString& expression, std::function<void(std::string)> then) {
        page()->runJavaScript(expression, [then](const QVariant& value) { then(value.toString().toStdString()); });
    }

    // Runs `request` on a worker thread, as the callers do; `then` gets the answer on the main thread.
    void on_worker(std::function<tavo::BridgeReply()> request, std::function<void(tavo::BridgeReply)> then) {
        std::thread([this, request, then] {
            auto reply = std::make_shared<tavo::BridgeReply>(request());
            app.fw().post([then, reply] { then(*reply); });
        }).detach();
    }

    std::vector<std::string> calls_with(const std::string& prefix) {
        std::lock_guard lock(mutex);
        std::vector<std::string> found;
        for (const auto& call : calls)
            if (call.starts_with(prefix)) found.push_back(call);
        return found;
    }

    int lines_with(const std::string& text) {
        std::lock_guard lock(mutex);
        int count = 0;
        for (const auto& line : lines)
            if (line == text) ++count;
        return count;
    }

    // Navigates main and continues once the new document has finished loading.
    void load(const std::string& url, std::function<void()> then) {
        on_loaded = [url, then, this](const std::string& loaded) {
            if (loaded.rfind(url, 0) != 0) return;
            auto continuation = then;  // clearing on_loaded destroys this closure
            on_loaded = nullptr;
            continuation();
        };
        (void)app.fw().window_ops().navigate("main", url);
    }

    // Polls until `expression` gives "yes", at most `tries` times 100 ms apart.
    void wait_until(const QString& expression, int tries, std::function<void(bool)> then) {
        evaluate(expression, [=, this](std::string value) {
            if (value == "yes" || tries <= 0) return then(value == "yes");
            QTimer::singleShot(100, [=, this] { wait_until(expression, tries - 1, then); });
        });
    }

    void next() {
        if (steps.empty()) {
            std::printf("PROBE-DONE %d %d\n", failures, checks);
            std::fflush(stdout);
            QApplication::exit(failures ? 1 : 0);
            return;
        }
        auto step = std::move(steps.front());
        steps.pop_front();
        step([this] { next(); });
    }
};

std::string reply_text(const tavo::BridgeReply& reply) { return reply ? "ok " + reply->dump() : "error " + reply.error(); }

std::string file_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const QString hooks_fixed =
    "JSON.stringify(['__tavoEmr', '__tavoAssist', '__tavoPtt'].map(function (name) {"
    "  var d = Object.getOwnPropertyDescriptor(window, name);"
    "  return !!d && !d.writable && !d.configurable && Object.isFrozen(d.value) && d.value.version === 1 &&"
    "    typeof d.value.command === 'function';"
    "}))";

}  // namespace

int main(int argc, char** argv) {
    platform::qt::QtLauncher launcher;
    launcher.register_page_scheme();
    tavo::build_app_context();
    if (!tavo::app_context()) {
        std::printf("PROBE-ERROR the application context was not built\n");
        return 2;
    }
    auto framework = launcher.make_framework(argc, argv);
    auto desktop = launcher.make_desktop(*framework);

    Probe probe;
    probe.app = App{framework.get(), desktop.get()};
    const char* session = std::getenv("TAVO_SESSION_DIR");
    auto folder = std::filesystem::path(session ? session : std::filesystem::temp_directory_path().string()) / "engine-probe";
    std::filesystem::create_directories(folder);
    probe.settings_file = folder / "settings.json";
    std::filesystem::remove(probe.settings_file);

    auto& states = framework->states();
    states.manage(std::make_unique<tavo::AppState>(probe.settings_file, tavo::default_settings()));
    states.manage(std::make_unique<tavo::PttState>());
    states.manage(std::make_unique<tavo::VisitState>());
    states.manage(std::make_unique<tavo::EmrState>());
    states.manage(std::make_unique<tavo::AssistState>());

    tavo::set_diag_log_observer([&probe](std::string_view line) {
        std::lock_guard lock(probe.mutex);
        probe.lines.emplace_back(line);
    });
    App app = probe.app;
    framework->set_command_handler([&probe, app](const platform::CommandCall& call) {
        {
            std::lock_guard lock(probe.mutex);
            probe.calls.push_back(call.label + " " + call.command + " " + call.args);
        }
        return tavo::app_invoke_handler(app, call);
    });

    const std::string web_app(tavo::build::production_origin);
    const std::string other = "https://www." + std::string(tavo::build::service_domain);

    platform::WindowSpec spec;
    spec.label = "main";
    spec.url = "about:blank";
    spec.title = "engine probe";
    platform::BrowserOptions options;
    options.hooks.page_load = [&probe](const std::string& url, platform::PageLoadEvent event) {
        if (event == platform::PageLoadEvent::finished && probe.on_loaded) probe.on_loaded(url);
    };
    if (auto built = framework->window_ops().create_browser_window(spec, std::move(options)); !built) {
        std::printf("PROBE-ERROR %s\n", built.error().c_str());
        return 2;
    }

    // 1. A page of the web app reports its load: the engine is installed with fixed hooks.
    probe.steps.push_back([&](auto done) {
        probe.load(web_app + "/engine-probe", [&, done] {
            tavo::page_loaded(app, 200);
            probe.evaluate(hooks_fixed, [&, done](std::string fixed) {
                probe.check("hooks-installed-and-fixed", fixed == "[true,true,true]", fixed);
                done();
            });
        });
    });

    // 2. A second report in the same document changes nothing on the page.
    probe.steps.push_back([&](auto done) {
        probe.evaluate("window.__probeHooks = [window.__tavoEmr, window.__tavoAssist, window.__tavoPtt];"
                       "String(Object.getOwnPropertyNames(window).length)",
                       [&, done](std::string before) {
            tavo::page_loaded(app, 200);
            probe.evaluate("String(Object.getOwnPropertyNames(window).length) + ' ' + window.__probeHooks.every("
                           "function (h, i) { return h === [window.__tavoEmr, window.__tavoAssist, window.__tavoPtt][i]; })",
                           [&, done, before](std::string after) {
                probe.check("second-evaluation-changes-nothing", after == before + " true", before + " -> " + after);
                done();
            });
        });
    });

    // 3. Requests through the real envelope come back by id, from either hook: a visit request
    // without a visit on a page outside the visits has no note, and the stand-in's account
    // may learn.
    probe.steps.push_back([&](auto done) {
        probe.on_worker([app] { return tavo::emr_bridge_request(app, "visit", nullptr, 20); },
                        [&, done](tavo::BridgeReply reply) {
            probe.check("emr-request-answered", reply_text(reply) == "ok null", reply_text(reply));
            auto answers = probe.calls_with("main emr_event ");
            probe.check("emr-answer-by-id",
                        answers.size() == 1 &&
                            nlohmann::json::parse(answers[0].substr(15)) ==
                                nlohmann::json{{"event", {{"id", 1}, {"ok", true}, {"result", nullptr}}}},
                        answers.empty() ? "none" : answers[0]);
            probe.on_worker([app] { return tavo::assist_bridge_request(app, "status", nullptr, 20); },
                            [&, done](tavo::BridgeReply assist) {
                auto assist_answers = probe.calls_with("main assist_event ");
                probe.check("assist-request-answered",
                            reply_text(assist) == R"(ok {"learn":true})" && assist_answers.size() == 1 &&
                                nlohmann::json::parse(assist_answers[0].substr(18)) ==
                                    nlohmann::json{{"event", {{"id", 1}, {"ok", true}, {"result", {{"learn", true}}}}}},
                            reply_text(assist) + " / " + (assist_answers.empty() ? "none" : assist_answers[0]));
                done();
            });
        });
    });

    // 4. The maintenance watch reached the API (CORS passed) and reported through ptt_event.
    probe.steps.push_back([&](auto done) {
        auto waited = std::make_shared<int>(0);
        auto look = std::make_shared<std::function<void()>>();
        *look = [&, done, waited, look] {
            // The dictation part's account refresh reports through ptt_event as well.
            std::vector<std::string> reports;
            for (const auto& call : probe.calls_with("main ptt_event ")) {
                auto args = nlohmann::json::parse(call.substr(15), nullptr, false);
                if (args.is_object() && args["event"].value("type", "") == "maintenance") reports.push_back(call);
            }
            // Up to 45 s: on a loaded machine the first read can time out, and the watch reads again
            // 30 s later.
            if (reports.empty() && ++*waited < 450) {
                QTimer::singleShot(100, *look);
                return;
            }
            probe.check("maintenance-reported",
                        reports.size() == 1 && nlohmann::json::parse(reports[0].substr(15)) ==
                                                   nlohmann::json{{"event", {{"type", "maintenance"}, {"enabled", false}}}},
                        reports.empty() ? "none" : reports[0]);
            done();
        };
        (*look)();
    });

    // 5. The tray hint was handed over once and written once.
    probe.steps.push_back([&](auto done) {
        auto file = file_text(probe.settings_file);
        bool written = !file.empty() && nlohmann::json::parse(file, nullptr, false).value("trayHintShown", false);
        probe.check("tray-hint-once",
                    written && probe.lines_with(std::string(tavo::tray_hint_log_line)) == 1 &&
                        tavo::state<tavo::AppState>(app).settings.get().trayHintShown,
                    file);
        done();
    });

    // 6. Another service host gets no engine, and a request for it is refused before it is sent.
    probe.steps.push_back([&](auto done) {
        probe.load(other + "/sign-in", [&, done] {
            tavo::page_loaded(app, 200);
            probe.evaluate("typeof window.__tavoEmr + ' ' + typeof window.__tavoPtt", [&, done](std::string types) {
                probe.check("no-engine-on-other-host", types == "undefined undefined", types);
                probe.on_worker([app] { return tavo::emr_bridge_request(app, "visit", nullptr, 2); },
                                [&, done](tavo::BridgeReply reply) {
                    probe.check("refused-on-other-host", reply_text(reply) == "error Open TAVO and sign in first",
                                reply_text(reply));
                    done();
                });
            });
        });
    });

    // 7. A web-app page that keeps the engine away (it defines the dictation hook itself): the
    // request goes out and ends at its deadline.
    probe.steps.push_back([&](auto done) {
        probe.load(web_app + "/__ptt/engine", [&, done] {
            tavo::page_loaded(app, 200);
            // The new document announces itself over the channel shortly after its load.
            QTimer::singleShot(500, [&, done] {
                probe.on_worker([app] { return tavo::emr_bridge_request(app, "visit", nullptr, 2); },
                                [&, done](tavo::BridgeReply reply) {
                    probe.check("unanswered-request", reply_text(reply) == "error TAVO did not answer",
                                reply_text(reply));
                    done();
                });
            });
        });
    });

    QTimer::singleShot(0, [&] { probe.next(); });
    QTimer::singleShot(90000, [&] {
        std::printf("PROBE-DONE timeout %d\n", probe.checks);
        std::fflush(stdout);
        QApplication::exit(3);
    });
    return framework->run_event_loop();
}
