// Drives the note paste with the real desktop port (QClipboard on the main thread, XTest)
// inside a GUI test session: one command per line on standard input, answered by one JSON
// line on standard output. Every sleep of the paste is announced first as {"sleep": MS},
// so a test can look at the clipboard during the restore delay.
//
//   receive {"text": ..., "html": ..., "viaClipboard": bool}   stores the note as receive_note does
//   settings {"sectionMode": bool, "restoreDelayMs": n}        changes those settings
//   press                                                       one press of the paste hotkey
//   wait KEY                                                    waits for the modifiers and KEY to be up
//   quit
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "emr/clipboard.h"
#include "emr/note_paste.h"
#include "emr/paste_clock.h"
#include "emr/paste_keys.h"
#include "emr/received_note.h"
#include "pages/app_context.h"
#include "platform/qt/qt_launcher.h"
#include "settings/settings.h"
#include "shell/app.h"
#include "shell/app_state.h"

namespace {

using nlohmann::json;

std::mutex out_mutex;

void answer(const json& value) {
    std::lock_guard lock(out_mutex);
    std::cout << value.dump() << std::endl;
}

class AnnouncingClock final : public tavo::PasteClock {
public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    void sleep(std::chrono::milliseconds duration) override {
        answer({{"sleep", duration.count()}});
        std::this_thread::sleep_for(duration);
    }
};

json run(const tavo::App& app, const std::string& line) {
    auto& shared = tavo::state<tavo::AppState>(app);
    const auto space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (command == "receive") {
        json note = json::parse(rest);
        std::string text = note.at("text");
        std::optional<std::string> html;
        if (note.contains("html")) html = note["html"].get<std::string>();
        std::optional<std::string> on_clipboard =
            note.value("viaClipboard", false) ? std::optional<std::string>(text) : tavo::save_clipboard(app).text;
        auto slot = shared.received_note.lock();
        tavo::store_received_note(*slot, text, html, false, on_clipboard);
        return {{"stored", slot->text.has_value()}};
    }
    if (command == "settings") {
        json changes = json::parse(rest);
        auto settings = shared.settings.lock();
        if (changes.contains("sectionMode")) settings->sectionMode = changes["sectionMode"];
        if (changes.contains("restoreDelayMs")) settings->restoreDelayMs = changes["restoreDelayMs"];
        return {{"ok", true}};
    }
    if (command == "press") {
        shared.paste_busy.store(true);
        tavo::paste_received_note(app);
        return {{"status", shared.status.get()}, {"busy", shared.paste_busy.load()}};
    }
    if (command == "wait") {
        std::vector<std::string> keys;
        if (!rest.empty()) keys.push_back(rest);
        return {{"up", tavo::wait_modifiers_up(app, keys)}};
    }
    return {{"error", "unknown command " + command}};
}

}  // namespace

int main(int argc, char** argv) {
    platform::qt::QtLauncher launcher;
    launcher.register_page_scheme();
    tavo::build_app_context();  // the framework serves its pages from it
    auto framework = launcher.make_framework(argc, argv);
    auto desktop = launcher.make_desktop(*framework);
    tavo::App app{framework.get(), desktop.get()};
    framework->states().manage(std::make_unique<tavo::AppState>("settings.json", tavo::default_settings()));

    static AnnouncingClock clock;
    tavo::set_paste_clock(&clock);

    // Commands run on a worker, as the paste does in the program; the main thread runs the
    // event loop that serves the clipboard and the key presses.
    std::thread([app] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "quit") break;
            try {
                answer(run(app, line));
            } catch (const std::exception& error) {
                answer({{"error", error.what()}});
            }
        }
        app.framework->quit(0);
    }).detach();
    return framework->run_event_loop();
}
