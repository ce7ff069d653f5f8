// Dictation's commands: the engine's events, the bar's actions and the dictation state.
#include <array>
#include <algorithm>

#include "dictation/bar_actions.h"
#include "dictation/engine_events.h"
#include "pages/command_args.h"
#include "pages/command_bodies.h"
#include "pages/command_replies.h"

namespace tavo {

AppCommandReply ptt_event_command(const AppCommandCall& call) {
    auto event = command_arg_json(call.command, call.args, "event");
    if (!event) return std::unexpected(event.error());
    if (call.label == "main") handle_ptt_event_message(call.app, *event);
    return null_reply();
}

AppCommandReply hud_action_command(const AppCommandCall& call) {
    CommandArgs args(call.command, call.args);
    auto action = args.text("action");
    if (!action) return std::unexpected(action.error());
    auto value = args.optional_text("value");
    if (!value) return std::unexpected(value.error());
    static constexpr std::array<std::string_view, 3> callers{"settings", "ptt-hud", "dictation-guide"};
    if (std::find(callers.begin(), callers.end(), call.label) != callers.end())
        hud_action_dispatch(call.app, *action, *value);
    return null_reply();
}

AppCommandReply get_ptt_state_command(const AppCommandCall& call) {
    return ptt_state_reply_json(build_ptt_state_reply(call.app));
}

}  // namespace tavo
