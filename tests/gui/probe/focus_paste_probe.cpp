// Drives paste_into_focus with the real desktop port (QClipboard on the main thread, XTest,
// AT-SPI) inside a GUI session: one command per line on standard input, one JSON line back.
//
//   paste {"text": ..., "pid": n, "restoreDelayMs": n}   the paste and its time in ms
//   quit
#include <chrono>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "emr/focus_paste.h"
#include "emr/paste_outcome.h"
#include "pages/app_context.h"
#include "platform/qt/qt_launcher.h"
#include "settings/settings.h"
#include "shell/app.h"
#include "shell/app_state.h"

namespace {

using nlohmann::json;

json run(const tavo::App& app, const std::string& line) {
    const auto space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (command == "paste") {
        const json request = json::parse(rest);
        const auto started = std::chrono::steady_clock::now();
        const tavo::FocusPasteResult result =
            tavo::paste_into_focus(app, request.at("text").get<std::string>(), request.at("pid").get<std::uint32_t>(),
                                   std::chrono::milliseconds(request.value("restoreDelayMs", 0)));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        return {{"outcome", tavo::paste_outcome_text(result.outcome)}, {"ms", ms}};
    }
    return {{"error", "unknown command " + command}};
}

}  // namespace

int main(int argc, char** argv) {
    platform::qt::QtLauncher launcher;
    launcher.register_page_scheme();
    tavo::build_app_context();
    auto framework = launcher.make_framework(argc, argv);
    auto desktop = launcher.make_desktop(*framework);
    tavo::App app{framework.get(), desktop.get()};
    framework->states().manage(std::make_unique<tavo::AppState>("settings.json", tavo::default_settings()));

    // The paste runs on a worker, as in the program; the main thread serves the clipboard and keys.
    std::thread([app] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "quit") break;
            try {
                std::cout << run(app, line).dump() << std::endl;
            } catch (const std::exception& error) {
                std::cout << json{{"error", error.what()}}.dump() << std::endl;
            }
        }
        app.framework->quit(0);
    }).detach();
    return framework->run_event_loop();
}
