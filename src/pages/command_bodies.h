/*
 * Gives the app command bodies one shared shape: a call record goes in, and a JSON reply or a
 * refusal text comes out. Commands with nothing to report answer through null_reply, which still
 * counts as success.
 */
#pragma once
// The app command bodies, one module per group; each reads its own arguments.
#include <string_view>

#include <nlohmann/json.hpp>

#include "pages/app_commands.h"
#include "shell/app.h"

namespace tavo {

// Holds references and views, not copies. They are valid only while the caller's objects live, so
// work that outlasts the call must copy what it needs.
struct AppCommandCall {
    const App& app;
    std::string_view label;
    std::string_view origin;
    std::string_view command;
    const nlohmann::json& args;
};

// The refusal for a call from the wrong window, as receive_assist_values_command gives to any
// label but main.
inline constexpr std::string_view not_allowed_text = "not allowed";

// Success with JSON null, which reply_text writes as the bare word null; a refusal is
// std::unexpected with a text instead.
inline AppCommandReply null_reply() { return nlohmann::ordered_json(nullptr); }

// shell_commands.cpp
AppCommandReply ui_log_command(const AppCommandCall& call);
AppCommandReply open_tavo_command(const AppCommandCall& call);
AppCommandReply request_accessibility_command(const AppCommandCall& call);
AppCommandReply open_accessibility_settings_command(const AppCommandCall& call);
// link_commands.cpp
AppCommandReply open_sign_in_command(const AppCommandCall& call);
AppCommandReply open_in_browser_command(const AppCommandCall& call);
// note_commands.cpp
AppCommandReply receive_note_command(const AppCommandCall& call);
// settings_commands.cpp
AppCommandReply get_state_command(const AppCommandCall& call);
AppCommandReply save_settings_command(const AppCommandCall& call);
AppCommandReply set_environment_command(const AppCommandCall& call);
// page_commands.cpp
AppCommandReply page_loaded_command(const AppCommandCall& call);
// emr_commands.cpp
AppCommandReply emr_event_body(const AppCommandCall& call);
AppCommandReply emr_action_command(const AppCommandCall& call);
AppCommandReply get_emr_state_body(const AppCommandCall& call);
// assist_commands.cpp
AppCommandReply assist_event_body(const AppCommandCall& call);
AppCommandReply assist_action_body(const AppCommandCall& call);
AppCommandReply get_assist_state_command(const AppCommandCall& call);
AppCommandReply receive_assist_values_command(const AppCommandCall& call);
// ptt_commands.cpp
AppCommandReply ptt_event_command(const AppCommandCall& call);
AppCommandReply hud_action_command(const AppCommandCall& call);
AppCommandReply get_ptt_state_command(const AppCommandCall& call);

}  // namespace tavo
