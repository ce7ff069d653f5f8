// Runs one update cycle with the real framework port (its HTTPS GET, the test authority of
// the session) against an endpoint given on the command line, since the test build has no
// update channel of its own, and prints one JSON line:
//   {"outcome": "...", "lines": [...], "held": "0.2.54" | null, "mainTicks": n, "ms": n}
// mainTicks counts the main thread's timer ticks during the cycle: it stays responsive.
//
// With --restart, a held update is then installed as the tray item does (update_restart on
// the main thread), so the probe must run from a per-user install.
//
//   tavo-update-probe MANIFEST_URL PUBLIC_KEY_BASE64 [--restart]
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "pages/app_context.h"
#include "platform/delays.h"
#include "platform/qt/qt_launcher.h"
#include "settings/settings.h"
#include "shell/app.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/update.h"
#include "dictation/ptt_state.h"
#include "dictation/visit_state.h"

namespace {

const char* outcome_name(tavo::UpdateCycle outcome) {
    switch (outcome) {
        case tavo::UpdateCycle::Held: return "held";
        case tavo::UpdateCycle::NoAddress: return "no-address";
        case tavo::UpdateCycle::SetupFailed: return "setup-failed";
        case tavo::UpdateCycle::CheckFailed: return "check-failed";
        case tavo::UpdateCycle::UpToDate: return "up-to-date";
        case tavo::UpdateCycle::DownloadFailed: return "download-failed";
        case tavo::UpdateCycle::Ready: return "ready";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    bool restart = argc == 4 && std::string(argv[3]) == "--restart";
    if (argc != 3 && !restart) {
        std::cerr << "usage: tavo-update-probe MANIFEST_URL PUBLIC_KEY_BASE64 [--restart]\n";
        return 2;
    }
    tavo::UpdateEndpoint endpoint{argv[1], argv[2]};
    std::mutex lines_mutex;
    std::vector<std::string> lines;
    tavo::set_diag_log_observer([&](std::string_view line) {
        std::lock_guard lock(lines_mutex);
        lines.emplace_back(line);
    });

    platform::qt::QtLauncher launcher;
    launcher.register_page_scheme();
    tavo::build_app_context();
    int qt_argc = 1;
    auto framework = launcher.make_framework(qt_argc, argv);
    auto desktop = launcher.make_desktop(*framework);
    tavo::App app{framework.get(), desktop.get()};
    framework->states().manage(std::make_unique<tavo::AppState>("settings.json", tavo::default_settings()));
    framework->states().manage(std::make_unique<tavo::PttState>());
    framework->states().manage(std::make_unique<tavo::VisitState>());
    framework->states().manage(std::make_unique<tavo::UpdateState>());

    auto ticks = std::make_shared<std::atomic<int>>(0);
    auto running = std::make_shared<std::atomic<bool>>(true);
    std::function<void()> tick;
    tick = [&] {
        if (!running->load()) return;
        ++*ticks;
        platform::run_after(std::chrono::milliseconds(100), [&] { app.framework->post(tick); });
    };
    framework->post(tick);

    std::thread([&, app, endpoint, restart] {
        auto started = std::chrono::steady_clock::now();
        auto outcome = tavo::run_update_cycle(app, endpoint, [app](const platform::HttpRequest& request) {
            return app.framework->http_get(request);
        });
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        running->store(false);
        nlohmann::json held = nullptr;
        if (auto pending = tavo::state<tavo::UpdateState>(app).pending.get())
            held = pending->version;
        {
            std::lock_guard lock(lines_mutex);
            std::cout << nlohmann::json{{"outcome", outcome_name(outcome)}, {"lines", lines}, {"held", held},
                                        {"mainTicks", ticks->load()}, {"ms", ms.count()}}
                             .dump()
                      << std::endl;
        }
        if (restart && outcome == tavo::UpdateCycle::Ready) {
            // Quits by itself once the new version answers, or after going back.
            app.framework->post([app] {
                tavo::update_restart(app);
                app.framework->quit(0);  // an install that failed before restarting anything
            });
            return;
        }
        app.framework->quit(0);
    }).detach();
    int status = framework->run_event_loop();
    platform::stop_delays();
    return status;
}
