// Commands of the shell: page log lines, opening the main window, and the accessibility
// commands that the settings page and the dictation guide call.
#include <fmt/format.h>

#include "pages/command_args.h"
#include "pages/command_bodies.h"
#include "shell/diag_log.h"
#include "shell/log_unicode.h"
#include "shell/main_window.h"

namespace tavo {
namespace {

constexpr std::size_t ui_log_max_chars = 200;

}  // namespace

AppCommandReply ui_log_command(const AppCommandCall& call) {
    CommandArgs args(call.command, call.args);
    auto message = args.text("message");
    if (!message) return std::unexpected(message.error());
    diag_log(fmt::format("ui: {}", first_code_points(*message, ui_log_max_chars)));
    return null_reply();
}

AppCommandReply open_tavo_command(const AppCommandCall& call) {
    CommandArgs args(call.command, call.args);
    auto new_visit = args.boolean("newVisit");
    if (!new_visit) return std::unexpected(new_visit.error());
    show_main_window(call.app, *new_visit ? LaunchAction::NewVisit : LaunchAction::Open);
    return null_reply();
}

// Accessibility is switched on for the session at start-up; there is no per-program grant
// to ask for on this desktop.
AppCommandReply request_accessibility_command(const AppCommandCall&) { return nlohmann::ordered_json(true); }

AppCommandReply open_accessibility_settings_command(const AppCommandCall&) { return null_reply(); }

}  // namespace tavo
