// Builds the two cards as start-up does (build_startup_windows on a thread of its own, with
// the real framework and desktop) and shows or hides them on command, so a GUI test can read
// their X properties and the focus before and after a hide and show. One command per line on
// standard input, answered by one JSON line on standard output:
//
//   (at start)     {"ready": true}   once both cards are built ({"ready": false, ...} if not)
//   show LABEL     shows the window through the framework's window operations
//   hide LABEL     hides it
//   quit
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "assist/assist_state.h"
#include "emr/emr_state.h"
#include "pages/app_context.h"
#include "platform/qt/qt_launcher.h"
#include "settings/settings.h"
#include "shell/app.h"
#include "shell/app_state.h"
#include "shell/startup.h"

namespace {

using nlohmann::json;

std::mutex out_mutex;

void answer(const json& value) {
    std::lock_guard lock(out_mutex);
    std::cout << value.dump() << std::endl;
}

json on_main(const tavo::App& app, const std::string& line) {
    platform::Framework* fw = app.framework;
    auto result = platform::run_on_main_and_wait_for<json>(*fw, std::chrono::seconds(10), [fw, line]() -> json {
        const auto space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string label = space == std::string::npos ? "" : line.substr(space + 1);
        std::expected<void, std::string> done;
        if (command == "show") done = fw->window_ops().show(label);
        else if (command == "hide") done = fw->hide_window(label);
        else return {{"error", "unknown command " + command}};
        if (!done) return {{"error", done.error()}};
        return {{"ok", command + " " + label}};
    });
    return result ? *result : json{{"error", "the main thread did not answer"}};
}

}  // namespace

int main(int argc, char** argv) {
    platform::qt::QtLauncher launcher;
    launcher.register_page_scheme();
    tavo::build_app_context();  // the framework serves the cards' pages from it
    auto framework = launcher.make_framework(argc, argv);
    auto desktop = launcher.make_desktop(*framework);
    tavo::App app{framework.get(), desktop.get()};
    auto& states = framework->states();
    states.manage(std::make_unique<tavo::AppState>("settings.json", tavo::default_settings()));
    states.manage(std::make_unique<tavo::EmrState>());
    states.manage(std::make_unique<tavo::AssistState>());

    std::thread([app] {
        tavo::build_startup_windows(app);
        platform::Framework* fw = app.framework;
        auto built = platform::run_on_main_and_wait_for<json>(*fw, std::chrono::seconds(10), [fw]() -> json {
            return {{"ready", fw->window_exists("emr-review") && fw->window_exists("emr-assist")}};
        });
        answer(built ? *built : json{{"ready", false}, {"error", "the main thread did not answer"}});
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "quit") break;
            answer(on_main(app, line));
        }
        app.framework->quit(0);
    }).detach();
    return framework->run_event_loop();
}
