// The dictation channel in the real web view with the real framework: commands sent by
// send_ptt_command from workers reach the stand-in's scripted engine page on a web-app host
// (texts as sent, one worker's commands in order) and nothing else: not a page on another
// service host, not while a native navigation is pending. With "bench" it times the round trip
// of a command from a worker to the page and back through ptt_event against the same round
// trip started by a bare runJavaScript on the main thread.
// Prints "SENT <name> <true|false>" per send, "CHECK <name> PASS|FAIL <detail>",
// "BENCH <name> median_us <n>" and finally "PROBE-DONE <failures> <checks>".
// Runs inside tests/gui/session with the stand-in's scripted page switched on.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "build_values.h"
#include "dictation/ptt_channel.h"
#include "dictation/ptt_commands_build.h"
#include "dictation/ptt_state.h"
#include "dictation/visit_state.h"
#include "pages/app_context.h"
#include "pages/app_invoke.h"
#include "platform/qt/qt_launcher.h"
#include "settings/settings.h"
#include "shell/app_state.h"

// After the program's headers: Qt's keyword macros (`slots`, `signals`) must not reach them.
#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {

using Clock = std::chrono::steady_clock;
using tavo::App;

struct Probe {
    App app;
    std::function<void(const std::string&)> on_loaded;
    int failures = 0;
    int checks = 0;
    std::deque<std::function<void(std::function<void()>)>> steps;
    // Round trips: the instant each echo came back through ptt_event, by its number.
    std::mutex mutex;
    std::vector<Clock::time_point> echoed;

    void check(const std::string& name, bool ok, const std::string& detail) {
        ++checks;
        if (!ok) ++failures;
        std::printf("CHECK %s %s %s\n", name.c_str(), ok ? "PASS" : "FAIL", detail.c_str());
        std::fflush(stdout);
    }
    void sent(const std::string& name, bool delivered) {
        std::printf("SENT %s %s\n", name.c_str(), delivered ? "true" : "false");
        std::fflush(stdout);
    }

    QWebEnginePage* page() {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* view = qobject_cast<QWebEngineView*>(widget)) return view->page();
        return nullptr;
    }

    void load(const std::string& url, std::function<void()> then) {
        on_loaded = [url, then, this](const std::string& loaded) {
            if (loaded.rfind(url, 0) != 0) return;
            auto continuation = then;
            on_loaded = nullptr;
            // A moment for the page's own script and the channel's announcement.
            QTimer::singleShot(500, continuation);
        };
        (void)app.fw().window_ops().navigate("main", url);
    }

    // Runs `work` on a worker thread; `then` gets its answer on the main thread.
    template <class R>
    void on_worker(std::function<R()> work, std::function<void(R)> then) {
        std::thread([this, work, then] {
            auto result = std::make_shared<R>(work());
            app.fw().post([then, result] { then(*result); });
        }).detach();
    }

    // Continues once the page has handed every command to the stand-in (up to 20 s).
    void delivered(std::function<void()> then, int tries = 200) {
        page()->runJavaScript("String(!!(window.__pttDelivered && window.__pttDelivered()))",
                              [this, then, tries](const QVariant& value) {
            if (value.toString() == "true" || tries <= 0) {
                check("delivered", value.toString() == "true", "the page's commands reached the stand-in");
                return then();
            }
            QTimer::singleShot(100, [this, then, tries] { delivered(then, tries - 1); });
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

// The selection of the texts case: quotes, backslashes, line and paragraph separators, a
// closing script tag and bytes that are not UTF-8.
const std::string awkward_text = std::string("say \"C:\\x\" 'now' a\u2028b\u2029c </script><script>x</script> Na") +
                                 "\xff\xfe" + "me";

double median_us(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const bool bench = argc > 1 && std::string(argv[1]) == "bench";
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
    auto& states = framework->states();
    states.manage(std::make_unique<tavo::AppState>(std::filesystem::temp_directory_path() / "ptt-probe-settings.json",
                                                   tavo::default_settings()));
    states.manage(std::make_unique<tavo::PttState>());
    states.manage(std::make_unique<tavo::VisitState>());
    App app = probe.app;
    framework->set_command_handler([&probe, app](const platform::CommandCall& call) {
        if (call.command == "ptt_event") {
            auto args = nlohmann::json::parse(call.args, nullptr, false);
            if (args.is_object() && args.contains("event") && args["event"].value("type", "") == "probeEcho") {
                std::lock_guard lock(probe.mutex);
                probe.echoed.push_back(Clock::now());
            }
        }
        return tavo::app_invoke_handler(app, call);
    });

    const std::string web_app(tavo::build::production_origin);
    const std::string other = "https://www." + std::string(tavo::build::service_domain);

    platform::WindowSpec spec;
    spec.label = "main";
    spec.url = "about:blank";
    spec.title = "ptt probe";
    platform::BrowserOptions options;
    options.hooks.page_load = [&probe](const std::string& url, platform::PageLoadEvent event) {
        if (event == platform::PageLoadEvent::finished && probe.on_loaded) probe.on_loaded(url);
    };
    if (auto built = framework->window_ops().create_browser_window(spec, std::move(options)); !built) {
        std::printf("PROBE-ERROR %s\n", built.error().c_str());
        return 2;
    }

    probe.steps.push_back([&](auto done) {
        probe.load(web_app + "/ptt-probe", [done] { done(); });
    });

    if (!bench) {
        // 1. The awkward texts from a worker.
        probe.steps.push_back([&](auto done) {
            probe.on_worker<bool>([app] { return tavo::send_ptt_command(app, tavo::stop_command(1, awkward_text)); },
                                  [&, done](bool delivered) {
                probe.sent("awkward", delivered);
                done();
            });
        });
        // 2. 500 commands from one worker.
        probe.steps.push_back([&](auto done) {
            probe.on_worker<int>([app] {
                int delivered = 0;
                for (std::uint64_t id = 1; id <= 500; ++id) delivered += tavo::send_ptt_command(app, tavo::pause_command(id));
                return delivered;
            }, [&, done](int delivered) {
                probe.check("five-hundred-sent", delivered == 500, std::to_string(delivered));
                probe.delivered(done);
            });
        });
        // 3. A native navigation is under way: refused on the main thread and from a worker.
        probe.steps.push_back([&](auto done) {
            probe.load(other + "/__ptt/recorder", [&, done] {
                // 4. The other subdomain's page with its own recording hook.
                probe.on_worker<bool>([app] { return tavo::send_ptt_command(app, tavo::cancel_command(901)); },
                                      [&, done](bool delivered) {
                    probe.sent("other-subdomain", delivered);
                    done();
                });
            });
            const bool during = tavo::send_ptt_command(app, tavo::cancel_command(900));
            probe.sent("during-navigation", during);
        });
        // 5. Back on the web app: it arrives again.
        probe.steps.push_back([&](auto done) {
            probe.load(web_app + "/ptt-probe-again", [&, done] {
                probe.on_worker<bool>([app] { return tavo::send_ptt_command(app, tavo::cancel_command(902)); },
                                      [&, done](bool delivered) {
                    probe.sent("web-app-again", delivered);
                    probe.delivered(done);
                });
            });
        });
    } else {
        // Round trips, one at a time: from a worker through send_ptt_command, then started by a
        // bare runJavaScript on the main thread, each until its echo came back.
        constexpr int rounds = 200;
        auto worker_us = std::make_shared<std::vector<double>>();
        auto bare_us = std::make_shared<std::vector<double>>();
        auto run = std::make_shared<std::function<void(bool, int, std::function<void()>)>>();
        *run = [&, worker_us, bare_us, run](bool through_channel, int left, std::function<void()> done) {
            if (left == 0) return done();
            std::size_t before;
            {
                std::lock_guard lock(probe.mutex);
                before = probe.echoed.size();
            }
            const auto start = Clock::now();
            const nlohmann::ordered_json command = {{"type", "probeEcho"}, {"n", left}};
            auto wait_echo = std::make_shared<std::function<void()>>();
            *wait_echo = [&, start, before, through_channel, left, done, worker_us, bare_us, run, wait_echo] {
                Clock::time_point at;
                {
                    std::lock_guard lock(probe.mutex);
                    if (probe.echoed.size() == before) {
                        QTimer::singleShot(0, *wait_echo);
                        return;
                    }
                    at = probe.echoed.back();
                }
                const double us = std::chrono::duration<double, std::micro>(at - start).count();
                (through_channel ? worker_us : bare_us)->push_back(us);
                QTimer::singleShot(0, [run, through_channel, left, done] { (*run)(through_channel, left - 1, done); });
            };
            if (through_channel) {
                std::thread([app, command] { (void)tavo::send_ptt_command(app, command); }).detach();
            } else {
                probe.page()->runJavaScript(QString::fromStdString(tavo::ptt_command_script(command)),
                                            QWebEngineScript::MainWorld);
            }
            QTimer::singleShot(0, *wait_echo);
        };
        probe.steps.push_back([&, run](auto done) { (*run)(true, rounds, done); });
        probe.steps.push_back([&, run](auto done) { (*run)(false, rounds, done); });
        probe.steps.push_back([&, worker_us, bare_us](auto done) {
            const double channel = median_us(*worker_us);
            const double bare = median_us(*bare_us);
            std::printf("BENCH send_ptt_command_from_worker median_us %.0f\n", channel);
            std::printf("BENCH bare_runJavaScript_on_main median_us %.0f\n", bare);
            std::printf("BENCH ratio %.2f\n", bare > 0 ? channel / bare : 0.0);
            probe.check("bench-ran", worker_us->size() == rounds && bare_us->size() == rounds,
                        std::to_string(worker_us->size()) + " " + std::to_string(bare_us->size()));
            done();
        });
    }

    QTimer::singleShot(0, [&] { probe.next(); });
    QTimer::singleShot(120000, [&] {
        std::printf("PROBE-DONE timeout %d\n", probe.checks);
        std::fflush(stdout);
        QApplication::exit(3);
    });
    return framework->run_event_loop();
}
