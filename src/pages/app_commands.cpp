#include "pages/app_commands.h"

#include <array>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "pages/command_bodies.h"

namespace tavo {
namespace {

using Body = AppCommandReply (*)(const AppCommandCall&);

constexpr std::array<std::pair<std::string_view, Body>, 21> commands{{
    {"ui_log", ui_log_command},
    {"get_state", get_state_command},
    {"open_tavo", open_tavo_command},
    {"ptt_event", ptt_event_command},
    {"emr_event", emr_event_body},
    {"hud_action", hud_action_command},
    {"emr_action", emr_action_command},
    {"page_loaded", page_loaded_command},
    {"receive_note", receive_note_command},
    {"open_sign_in", open_sign_in_command},
    {"assist_event", assist_event_body},
    {"save_settings", save_settings_command},
    {"get_ptt_state", get_ptt_state_command},
    {"get_emr_state", get_emr_state_body},
    {"assist_action", assist_action_body},
    {"set_environment", set_environment_command},
    {"open_in_browser", open_in_browser_command},
    {"get_assist_state", get_assist_state_command},
    {"request_accessibility", request_accessibility_command},
    {"receive_assist_values", receive_assist_values_command},
    {"open_accessibility_settings", open_accessibility_settings_command},
}};

Body find_body(std::string_view command) {
    for (const auto& [name, body] : commands)
        if (name == command) return body;
    return nullptr;
}

}  // namespace

bool is_app_command(std::string_view command) { return find_body(command) != nullptr; }

AppCommandReply dispatch_app_command(const App& app, std::string_view label, std::string_view origin,
                                  std::string_view command, const nlohmann::json& args) {
    Body body = find_body(command);
    if (!body) return std::unexpected(fmt::format("Command {} not found", command));
    // The bodies report errors as values; this only keeps an allocation failure from escaping
    // into the event loop, so the call is still answered once.
    try {
        return body(AppCommandCall{app, label, origin, command, args});
    } catch (const std::exception& error) {
        return std::unexpected(fmt::format("command {} failed: {}", command, error.what()));
    }
}

}  // namespace tavo
