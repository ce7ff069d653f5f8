// The page engine's dictation in the real web view: `main` on a signed-in page of the web app
// with the real framework, app command handler, microphone grant and autoplay setting, the
// engine installed by the page-load report. Commands read from standard input go to the engine
// through send_ptt_command; every event the engine sends through ptt_event is printed.
//   stdin:  "SEND <command JSON>" | "QUIT"
//   stdout: "READY" once the hooks are in the page, "SENT 1|0" per command, "EVENT <JSON>" per
//           event, "LOG <line>" per log line, "PROBE-ERROR <text>"
// Runs inside tests/gui/session (the stand-in answers on the web-app and API hosts).
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "assist/assist_state.h"
#include "build_values.h"
#include "dictation/ptt_channel.h"
#include "dictation/ptt_state.h"
#include "dictation/visit_state.h"
#include "emr/emr_state.h"
#include "pages/app_context.h"
#include "pages/app_invoke.h"
#include "pages/page_load.h"
#include "platform/qt/qt_launcher.h"
#include "settings/settings.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/main_window.h"

// After the program's headers: Qt's keyword macros (`slots`, `signals`) must not reach them.
#include <QApplication>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

std::mutex out_mutex;

void print(const std::string& line) {
    std::lock_guard lock(out_mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// One line for any text: line breaks inside become spaces.
std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

QWebEnginePage* main_page() {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* view = qobject_cast<QWebEngineView*>(widget)) return view->page();
    return nullptr;
}

// Until the engine's dictation hook is in the page (at most `tries` looks 100 ms apart).
void wait_for_hook(int tries, std::function<void(bool)> then) {
    QWebEnginePage* page = main_page();
    if (!page) return then(false);
    page->runJavaScript("typeof window.__tavoPtt === 'object' ? 'yes' : 'no'", [tries, then](const QVariant& v) {
        if (v.toString() == "yes" || tries <= 0) return then(v.toString() == "yes");
        QTimer::singleShot(100, [tries, then] { wait_for_hook(tries - 1, then); });
    });
}

}  // namespace

int main(int argc, char** argv) {
    platform::qt::QtLauncher launcher;
    launcher.register_page_scheme();
    tavo::build_app_context();
    if (!tavo::app_context()) {
        print("PROBE-ERROR the application context was not built");
        return 2;
    }
    auto framework = launcher.make_framework(argc, argv);
    auto desktop = launcher.make_desktop(*framework);
    tavo::App app{framework.get(), desktop.get()};

    const char* session = std::getenv("TAVO_SESSION_DIR");
    auto folder = std::filesystem::path(session ? session : std::filesystem::temp_directory_path().string()) /
                  "dictation-probe";
    std::filesystem::create_directories(folder);
    auto& states = framework->states();
    states.manage(std::make_unique<tavo::AppState>(folder / "settings.json", tavo::default_settings()));
    states.manage(std::make_unique<tavo::PttState>());
    states.manage(std::make_unique<tavo::VisitState>());
    states.manage(std::make_unique<tavo::EmrState>());
    states.manage(std::make_unique<tavo::AssistState>());

    tavo::set_diag_log_observer([](std::string_view line) { print("LOG " + one_line(std::string(line))); });
    framework->set_command_handler([app](const platform::CommandCall& call) {
        if (call.label == "main" && call.command == "ptt_event") {
            auto args = nlohmann::json::parse(call.args, nullptr, false);
            if (args.is_object() && args.contains("event")) print("EVENT " + args["event"].dump());
        }
        return tavo::app_invoke_handler(app, call);
    });

    platform::WindowSpec spec;
    spec.label = std::string(tavo::main_label);
    spec.url = "about:blank";
    spec.title = "dictation probe";
    platform::BrowserOptions options;
    // As the main window has it: test audio and playback feeds make contexts before any click.
    options.autoplay_without_gesture = true;
    bool installed = false;
    int loads = 0;
    const std::string page_url = std::string(tavo::build::production_origin) + "/visits";
    platform::Framework* frame = framework.get();
    options.hooks.page_load = [app, frame, page_url, &installed, &loads](const std::string& url, platform::PageLoadEvent event) {
        if (event != platform::PageLoadEvent::finished || installed || url.rfind("https://", 0) != 0) return;
        installed = true;
        ++loads;
        tavo::page_loaded(app, 200);
        // A loaded machine's network can refuse the first load (an error page gets no hook):
        // the page is loaded again, as the program's own status page does, up to three times.
        wait_for_hook(300, [frame, page_url, &installed, &loads](bool ready) {
            if (ready) return print("READY");
            if (loads >= 3) return print("PROBE-ERROR the engine's hook did not appear");
            print("LOG probe: no hook after 30 s, loading the page again");
            installed = false;
            (void)frame->window_ops().navigate(std::string(tavo::main_label), page_url);
        });
    };
    if (auto built = framework->window_ops().create_browser_window(spec, std::move(options)); !built) {
        print("PROBE-ERROR " + built.error());
        return 2;
    }
    tavo::add_mic_permission_handler(app);
    (void)framework->window_ops().navigate(spec.label, page_url);

    // Commands from the test, sent from this reader thread as any worker sends them.
    std::thread([app] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "QUIT") break;
            if (line.rfind("SEND ", 0) != 0) continue;
            auto command = nlohmann::ordered_json::parse(line.substr(5), nullptr, false);
            print(std::string("SENT ") + (command.is_object() && tavo::send_ptt_command(app, command) ? "1" : "0"));
        }
        app.fw().post([] { QApplication::exit(0); });
    }).detach();

    return framework->run_event_loop();
}
