// Runs the Send to EMR card as the program does (the cards built by build_startup_windows with
// the real framework and desktop, the app commands behind the page channel, the foreground
// hook) and drives it on command, so a GUI test can read and click the real card. One command
// per line on standard input, answered by one JSON line on standard output; what the card and
// the watch do on their own is reported as further lines:
//
//   (at start)     {"ready": true}             once the cards are built
//   ask                                        the question which window is the EMR
//   approve                                    files a question and shows the approval screen;
//                                              its answer comes as {"decision": true|false|null}
//   screen {view}                              replaces the view with the given one and shows it
//   state                                      {"view": the view as get_emr_state answers it}
//   own-window                                 shows a plain window of this process ("probe window")
//   monitors                                   {"monitors": [{name, rect, workArea, scale, primary}]}
//   quit
//
//   {"action": {...}}                          every emr_action call the page makes
//   {"start": {"usable": bool, "pid": n}}      a run the choose watch would start
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "assist/assist_state.h"
#include "emr/approval.h"
#include "emr/choose_watch.h"
#include "emr/emr_state.h"
#include "emr/review_json.h"
#include "emr/review_window.h"
#include "pages/app_context.h"
#include "pages/app_invoke.h"
#include "platform/qt/qt_launcher.h"
#include "settings/settings.h"
#include "shell/app.h"
#include "shell/app_state.h"
#include "shell/startup.h"

// Qt last: its `slots` keyword macro would clash with the state records' members.
#include <QWidget>

namespace {

using nlohmann::json;

std::mutex out_mutex;

void answer(const json& value) {
    std::lock_guard lock(out_mutex);
    std::cout << value.dump(-1, ' ', false, json::error_handler_t::replace) << std::endl;
}

std::optional<std::string> optional_text(const json& value, const char* key) {
    auto it = value.find(key);
    if (it == value.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The view of a test's JSON, in the keys the card receives.
tavo::EmrReview view_of(const json& in) {
    tavo::EmrReview view;
    view.phase = in.value("phase", "");
    view.title = in.value("title", "");
    view.detail = in.value("detail", "");
    view.undoHint = in.value("undoHint", "");
    view.elapsedMs = in.value("elapsedMs", 0u);
    if (auto it = in.find("screenPatient"); it != in.end() && it->is_object())
        view.screenPatient = tavo::ScreenPatient{optional_text(*it, "name"), optional_text(*it, "dateOfBirth"),
                                                 optional_text(*it, "healthCard"), it->value("confidence", 0.0)};
    if (auto it = in.find("expectedPatient"); it != in.end() && it->is_object())
        view.expectedPatient = tavo::Patient{it->value("name", ""), optional_text(*it, "dateOfBirth"),
                                             optional_text(*it, "healthCard")};
    for (const auto& row : in.value("rows", json::array()))
        view.rows.push_back({row.value("key", ""), row.value("heading", ""), row.value("status", ""),
                             optional_text(row, "field"), row.value("detail", "")});
    return view;
}

json run(const tavo::App& app, const std::string& line) {
    const auto space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    auto& emr = tavo::state<tavo::EmrState>(app);
    if (command == "ask") {
        tavo::ask_emr_window(app);
        return {{"ok", "ask"}};
    }
    if (command == "approve") {
        auto [sender, receiver] = platform::make_one_shot<bool>();
        emr.pending_decision.set(std::move(sender));
        tavo::show_emr_screen(app, {"approve", "Is this your EMR?", "EMR: tavo-test-emr. Send to EMR will read and fill only tavo-test-emr windows.", 0},
                              tavo::ReviewPlacement{});
        std::thread([receiver = std::move(receiver)]() mutable {
            auto decision = tavo::wait_for_decision(std::move(receiver));
            answer({{"decision", decision ? json(*decision) : json(nullptr)}});
        }).detach();
        return {{"ok", "approve"}};
    }
    if (command == "screen") {
        tavo::EmrReview view = view_of(json::parse(rest));
        tavo::write_emr_review(app, [&view](tavo::EmrReview& current) { current = view; }, tavo::ShowCard::Yes);
        return {{"ok", "screen"}};
    }
    if (command == "state") return {{"view", tavo::get_emr_state_command(app)}};
    if (command == "own-window") {
        platform::Framework* fw = app.framework;
        bool shown = platform::run_on_main_and_wait(*fw, std::chrono::seconds(10), [] {
            auto* window = new QWidget;
            window->setWindowTitle("probe window");
            window->resize(600, 400);
            window->show();
        });
        return {{"ok", shown}};
    }
    if (command == "monitors") {
        platform::Framework* fw = app.framework;
        auto monitors = platform::run_on_main_and_wait_for<std::vector<platform::Monitor>>(
            *fw, std::chrono::seconds(10), [fw] { return fw->monitors(); });
        if (!monitors) return {{"error", "the main thread did not answer"}};
        auto rect = [](const platform::PixelRect& r) { return json{r.x, r.y, r.width, r.height}; };
        json out = json::array();
        for (const auto& m : *monitors)
            out.push_back({{"name", m.name}, {"rect", rect(m.rect)}, {"workArea", rect(m.work_area)},
                           {"scale", m.scale}, {"primary", m.primary}});
        return {{"monitors", out}};
    }
    return {{"error", "unknown command " + command}};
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
    tavo::Settings settings = tavo::default_settings();
    settings.emr.enabled = true;
    states.manage(std::make_unique<tavo::AppState>("settings.json", settings));
    states.manage(std::make_unique<tavo::EmrState>());
    states.manage(std::make_unique<tavo::AssistState>());

    // The page's calls reach the program's own handler; the card's actions are told as well.
    framework->set_command_handler([app](const platform::CommandCall& call) {
        if (call.command == "emr_action")
            answer({{"action", json::parse(call.args, nullptr, false)}, {"from", call.label}});
        return tavo::app_invoke_handler(app, call);
    });
    // The run is not the card's: the watch's start is reported instead.
    tavo::set_choose_watch_hooks({[](const tavo::App&, bool usable, std::uint32_t pid) {
                                      answer({{"start", {{"usable", usable}, {"pid", pid}}}});
                                      return tavo::SendStart::Started;
                                  },
                                  {}});

    std::thread([app] {
        tavo::build_startup_windows(app);
        platform::Framework* fw = app.framework;
        auto built = platform::run_on_main_and_wait_for<bool>(*fw, std::chrono::seconds(10),
                                                               [fw] { return fw->window_exists("emr-review"); });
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
