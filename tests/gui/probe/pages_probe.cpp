// Runs the dictation bar and the dictation guide pages in the program's own web engine (the
// windows built from the program's specs, the real framework and desktop, the app commands
// behind the page channel) and drives them on command, so a GUI test can read and click the
// real pages. The bar's actions and both pages' get_ptt_state are answered here, since the
// native dictation side is not in this process (the bar's window takes the size the page
// reports, as the bar's own action does); the guide's commands go through the program's
// handlers to the settings file. One command per line on standard input, answered by one JSON
// line on standard output; what the pages send on their own is reported as further lines:
//
//   (at start)        {"ready": true}      once the bar window is built
//   bar {HudState}    the view get_ptt_state answers, published to the bar, which is shown
//   event NAME JSON   emits one event with that payload to the bar
//   ptt {reply}       the get_ptt_state reply the guide reads (its `hud` is the bar's view)
//   guide             opens the dictation guide as the tray item does
//   paste KEY         sets the paste hotkey and applies the settings, as the settings page's save
//   quit
//
//   {"action": {...}, "from": label}      every hud_action call a page makes
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "assist/assist_state.h"
#include "dictation/hud_window.h"
#include "dictation/ptt_state_setup.h"
#include "dictation/visit_state.h"
#include "dictation/window_size.h"
#include "emr/emr_state.h"
#include "pages/app_context.h"
#include "pages/app_invoke.h"
#include "platform/qt/qt_launcher.h"
#include "settings/apply.h"
#include "settings/settings.h"
#include "shell/app.h"
#include "shell/app_state.h"
#include "shell/tray_commands.h"

namespace {

using nlohmann::json;

std::mutex out_mutex;
std::mutex reply_mutex;
json hud_view = json::object();
json ptt_reply = json::object();

void answer(const json& value) {
    std::lock_guard lock(out_mutex);
    std::cout << value.dump(-1, ' ', false, json::error_handler_t::replace) << std::endl;
}

json on_main(const tavo::App& app, std::function<json()> work) {
    auto result = platform::run_on_main_and_wait_for<json>(*app.framework, std::chrono::seconds(10), std::move(work));
    return result ? *result : json{{"error", "the main thread did not answer"}};
}

json run(const tavo::App& app, const std::string& line) {
    const auto space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    platform::Framework* fw = app.framework;
    if (command == "bar") {
        json view = json::parse(rest);
        {
            std::lock_guard lock(reply_mutex);
            hud_view = view;
        }
        return on_main(app, [fw, view]() -> json {
            fw->emit_to("ptt-hud", "ptt-hud", view.dump());
            if (auto shown = fw->window_ops().show("ptt-hud"); !shown) return {{"error", shown.error()}};
            return {{"ok", "bar"}};
        });
    }
    if (command == "event") {
        const auto gap = rest.find(' ');
        const std::string name = rest.substr(0, gap);
        const std::string payload = gap == std::string::npos ? "null" : json::parse(rest.substr(gap + 1)).dump();
        return on_main(app, [fw, name, payload]() -> json {
            fw->emit_to("ptt-hud", name, payload);
            return {{"ok", "event"}};
        });
    }
    if (command == "ptt") {
        std::lock_guard lock(reply_mutex);
        ptt_reply = json::parse(rest);
        return {{"ok", "ptt"}};
    }
    if (command == "guide") {
        return on_main(app, [app]() -> json {
            tavo::open_dictation_guide(app);
            return {{"ok", "guide"}};
        });
    }
    if (command == "paste") {
        return on_main(app, [app, rest]() -> json {
            tavo::Settings settings = tavo::state<tavo::AppState>(app).settings.get();
            settings.hotkeys.paste = rest;
            if (auto applied = tavo::apply_settings(app, std::move(settings)); !applied) return {{"error", applied.error()}};
            return {{"ok", "paste"}};
        });
    }
    return {{"error", "unknown command " + command}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: tavo-pages-probe SETTINGS_FILE\n";
        return 2;
    }
    const std::filesystem::path settings_file = argv[1];
    platform::qt::QtLauncher launcher;
    launcher.register_page_scheme();
    tavo::build_app_context();  // the framework serves the pages from it
    auto framework = launcher.make_framework(argc, argv);
    auto desktop = launcher.make_desktop(*framework);
    tavo::App app{framework.get(), desktop.get()};
    auto& states = framework->states();
    const tavo::Settings settings = tavo::default_settings();
    states.manage(std::make_unique<tavo::AppState>(settings_file, settings));
    // The dictation records as start-up registers them, since the settings' apply step reads them.
    states.manage(tavo::make_ptt_state(settings));
    states.manage(std::make_unique<tavo::VisitState>());
    states.manage(std::make_unique<tavo::EmrState>());
    states.manage(std::make_unique<tavo::AssistState>());

    framework->set_command_handler([app](const platform::CommandCall& call) {
        if (call.command == "hud_action") {
            const json args = json::parse(call.args, nullptr, false);
            answer({{"action", args}, {"from", call.label}});
            // The guide's actions reach the program's handler; the bar's stay here, except
            // that the window takes the size the page reports ("height,pill,width").
            if (call.label != "ptt-hud") return tavo::app_invoke_handler(app, call);
            if (args.is_object() && args.value("action", "") == "menu" && args["value"].is_string()) {
                double height = 0, pill = 0, width = 0;
                if (std::sscanf(args["value"].get<std::string>().c_str(), "%lf,%lf,%lf", &height, &pill, &width) == 3)
                    (void)tavo::window_set_size(app, "ptt-hud", width, height);
            }
            return platform::CommandReply::success();
        }
        if (call.command == "get_ptt_state") {
            std::lock_guard lock(reply_mutex);
            json reply = ptt_reply;
            reply["hud"] = hud_view;
            return platform::CommandReply::success(reply.dump());
        }
        return tavo::app_invoke_handler(app, call);
    });

    std::thread([app] {
        tavo::build_ptt_hud(app);
        platform::Framework* fw = app.framework;
        auto built = platform::run_on_main_and_wait_for<bool>(*fw, std::chrono::seconds(10),
                                                               [fw] { return fw->window_exists("ptt-hud"); });
        answer({{"ready", built && *built}});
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
