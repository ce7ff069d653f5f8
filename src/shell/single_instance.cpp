/*
 * Decides whether this process becomes the running program or passes its command line to one that
 * already runs. hand_to_running_instance makes the claim and reports the outcome in InstanceStart.
 * The first instance later gives its server to serve_second_starts, which carries each later start
 * to the main thread. There on_second_instance delivers links first, then runs launch actions, and
 * opens the main window only when neither applies.
 */
#include "shell/single_instance.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "build_values.h"
#include "shell/diag_log.h"
#include "shell/launch_actions.h"
#include "shell/links.h"
#include "shell/main_window.h"

namespace tavo {
namespace {

constexpr auto ack_deadline = std::chrono::seconds(20);
// Shorter than the 20 seconds a second start waits, so the running side stops waiting for its main
// thread before the starting side stops waiting for an answer.
constexpr auto main_thread_deadline = std::chrono::seconds(5);

// Compares without regard to ASCII case, as URI schemes allow: TAVO:open matches, while "tavo"
// without the colon is too short.
bool starts_with_scheme(const std::string& argument) {
    constexpr std::string_view scheme = "tavo:";
    if (argument.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = argument[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i]) return false;
    }
    return true;
}

}  // namespace

InstanceStart hand_to_running_instance(int argc, char** argv) {
    InstanceStart out;
    std::string identifier(build::app_identifier);
    auto folder = platform::instance_folder(identifier);
    if (!folder) {
        std::fprintf(stderr, "[tavo-desktop] single instance: %s\n", folder.error().c_str());
        return out;  // run alone rather than not at all
    }
    platform::SecondStart start;
    // The whole argv is sent, program path included, which is why the receiver looks for actions
    // from index 1.
    start.arguments.assign(argv, argv + argc);
    if (const char* id = std::getenv("DESKTOP_STARTUP_ID")) start.startup_id = id;
    auto claim = platform::claim_instance(*folder, identifier, start, ack_deadline);
    switch (claim.role) {
        case platform::InstanceClaim::Role::First:
            out.server = std::move(claim.server);
            break;
        case platform::InstanceClaim::Role::HandedOver:
            out.handed_over = true;
            break;
        // Nobody confirmed the hand-over in time, yet this process still ends rather than run
        // beside the other one; exit status 1 tells the launcher it failed.
        case platform::InstanceClaim::Role::Unanswered:
            std::fprintf(stderr, "[tavo-desktop] %s\n", claim.error.c_str());
            out.handed_over = true;
            out.exit_status = 1;
            break;
        // Leaves handed_over false and the server null, so the program runs alone and
        // serve_second_starts later returns at once.
        case platform::InstanceClaim::Role::Failed:
            std::fprintf(stderr, "[tavo-desktop] single instance: %s\n", claim.error.c_str());
            break;
    }
    return out;
}

void serve_second_starts(const App& app, std::unique_ptr<platform::InstanceServer> server) {
    if (!server) return;
    server->serve(
        [app](platform::SecondStart start) {
            return platform::run_on_main_and_wait(app.fw(), main_thread_deadline,
                                                  [app, start] { on_second_instance(app, start); });
        },
        [] { return true; });
}

void on_second_instance(const App& app, const platform::SecondStart& start) {
    // Whatever this start brings to the front takes the focus for its launch; a start without
    // an id also forgets an earlier one.
    app.fw().set_launch_startup_id(start.startup_id);
    deliver_second_start_links(app, start.arguments);
    std::vector<LaunchAction> actions;
    for (std::size_t i = 1; i < start.arguments.size(); ++i) {
        LaunchAction action = launch_action(start.arguments[i]);
        if (action != LaunchAction::None) actions.push_back(action);
    }
    // Explicit actions replace the default of showing the window, and they run in command-line
    // order.
    if (!actions.empty()) {
        for (LaunchAction action : actions) dispatch_action(app, action);
        return;
    }
    for (const auto& argument : start.arguments)
        if (starts_with_scheme(argument)) return;  // the link event handles it
    show_main_window(app, LaunchAction::Open);
}

}  // namespace tavo
