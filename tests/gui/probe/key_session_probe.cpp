// The cost of the key session's start step in the real framework: from a start event handed to
// on_ptt_key to the start command's arrival at the stand-in's scripted engine page, against a
// bare send_ptt_command of the same command from the same worker thread. Arrival is marked by
// an echo command sent right after it from that thread (one thread's commands arrive in order),
// whose answer comes back through ptt_event; both sides carry the same echo.
// Prints "BENCH <name> median_us <n>", "BENCH ratio <r>" and "PROBE-DONE <failures> <checks>".
// Runs inside tests/gui/session with the stand-in's scripted page switched on.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "build_values.h"
#include "dictation/key_events.h"
#include "dictation/ptt_channel.h"
#include "dictation/ptt_commands_build.h"
#include "dictation/ptt_state.h"
#include "dictation/visit_state.h"
#include "pages/app_context.h"
#include "pages/app_invoke.h"
#include "platform/delays.h"
#include "platform/qt/qt_launcher.h"
#include "settings/settings.h"
#include "shell/app_state.h"

// After the program's headers: Qt's keyword macros must not reach them.
#include <QApplication>
#include <QTimer>

namespace {

using Clock = std::chrono::steady_clock;

struct Echoes {
    std::mutex mutex;
    std::condition_variable came;
    std::vector<int> numbers;

    void note(int n) {
        {
            std::lock_guard lock(mutex);
            numbers.push_back(n);
        }
        came.notify_all();
    }
    bool wait_for(int n) {
        std::unique_lock lock(mutex);
        return came.wait_for(lock, std::chrono::seconds(10),
                             [&] { return std::find(numbers.begin(), numbers.end(), n) != numbers.end(); });
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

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
    tavo::App app{framework.get(), desktop.get()};
    tavo::Settings settings = tavo::default_settings();
    settings.dictation.onboarded = true;
    auto& states = framework->states();
    states.manage(std::make_unique<tavo::AppState>(
        std::filesystem::temp_directory_path() / "key-session-probe-settings.json", settings));
    states.manage(std::make_unique<tavo::PttState>());
    states.manage(std::make_unique<tavo::VisitState>());
    {
        auto account = tavo::state<tavo::PttState>(app).account.lock();
        account->known = true;
        account->signed_in = true;
        account->enabled = true;
    }

    Echoes echoes;
    framework->set_command_handler([&echoes, app](const platform::CommandCall& call) {
        if (call.command == "ptt_event") {
            auto args = nlohmann::json::parse(call.args, nullptr, false);
            if (args.is_object() && args.contains("event") && args["event"].is_object() &&
                args["event"].value("type", "") == "probeEcho" && args["event"].contains("n") &&
                args["event"]["n"].is_number_integer())
                echoes.note(args["event"]["n"].get<int>());
        }
        return tavo::app_invoke_handler(app, call);
    });

    platform::WindowSpec spec;
    spec.label = "main";
    spec.url = "about:blank";
    spec.title = "key session probe";
    const std::string page = std::string(tavo::build::production_origin) + "/key-session-probe";
    bool started = false;
    platform::BrowserOptions options;
    options.hooks.page_load = [&](const std::string& url, platform::PageLoadEvent event) {
        if (event != platform::PageLoadEvent::finished || url.rfind(page, 0) != 0 || started) return;
        started = true;
        // A moment for the page's own script and the channel's announcement.
        QTimer::singleShot(500, [&] {
            std::thread([&] {
                constexpr int rounds = 100;
                std::vector<double> step_us;
                std::vector<double> bare_us;
                int failures = 0;
                int n = 0;
                const auto echo = [&](int number) {
                    (void)tavo::send_ptt_command(app, nlohmann::ordered_json{{"type", "probeEcho"}, {"n", number}});
                    return echoes.wait_for(number);
                };
                for (int i = 0; i < rounds; ++i) {
                    // The start step, then a cancel and the release, so the next press starts again.
                    auto t0 = Clock::now();
                    tavo::on_ptt_key(app, 0);
                    if (!echo(++n)) ++failures;
                    step_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                    tavo::on_ptt_key(app, 2);
                    tavo::on_ptt_key(app, 1);

                    const auto command = tavo::start_command(100000 + i, tavo::DictationKind::Radiology,
                                                             std::nullopt, "account");
                    t0 = Clock::now();
                    (void)tavo::send_ptt_command(app, command);
                    if (!echo(++n)) ++failures;
                    bare_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                }
                const double step = median(step_us);
                const double bare = median(bare_us);
                std::printf("BENCH start_step_to_page median_us %.0f\n", step);
                std::printf("BENCH bare_send_ptt_command median_us %.0f\n", bare);
                std::printf("BENCH ratio %.2f\n", bare > 0 ? step / bare : 0.0);
                std::printf("CHECK echoes %s %d lost\n", failures ? "FAIL" : "PASS", failures);
                std::printf("PROBE-DONE %d 1\n", failures ? 1 : 0);
                std::fflush(stdout);
                // The watchdogs and selection copies of the starts must not outlive the records.
                platform::stop_delays();
                app.fw().post([failures] { QApplication::exit(failures ? 1 : 0); });
            }).detach();
        });
    };
    if (auto built = framework->window_ops().create_browser_window(spec, std::move(options)); !built) {
        std::printf("PROBE-ERROR %s\n", built.error().c_str());
        return 2;
    }
    QTimer::singleShot(0, [&] { (void)app.fw().window_ops().navigate("main", page); });
    QTimer::singleShot(150000, [] {
        std::printf("PROBE-DONE timeout 0\n");
        std::fflush(stdout);
        QApplication::exit(3);
    });
    return framework->run_event_loop();
}
