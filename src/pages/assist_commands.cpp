// EMR Assist's commands: the Assist window's view and buttons, the engine's answers, and the
// values the web application hands over for a flow.
#include <fmt/format.h>

#include "assist/assist_commands.h"
#include "assist/assist_values.h"
#include "assist/assist_view_json.h"
#include "assist/flows.h"
#include "pages/command_args.h"
#include "pages/command_bodies.h"
#include "shell/diag_log.h"

namespace tavo {

AppCommandReply assist_event_body(const AppCommandCall& call) {
    // The event may be any JSON value, null included; a missing key or text that is not UTF-8 is
    // refused.
    auto event = command_arg_json(call.command, call.args, "event");
    if (!event) return std::unexpected(event.error());
    handle_assist_event(call.app, call.label, *event);
    return null_reply();
}

AppCommandReply assist_action_body(const AppCommandCall& call) {
    CommandArgs args(call.command, call.args);
    auto action = args.text("action");
    if (!action) return std::unexpected(action.error());
    // A missing or null value is passed on as none; a number refuses the action before it runs.
    auto value = args.optional_text("value");
    if (!value) return std::unexpected(value.error());
    handle_assist_action(call.app, call.label, *action, *value);
    return null_reply();
}

AppCommandReply get_assist_state_command(const AppCommandCall& call) {
    AssistView copy;
    {
        // The lock lasts for this block only, so the copy is turned into JSON after it is
        // released.
        auto view = state<AssistState>(call.app).view.lock();
        copy = build_assist_view(*view);
    }
    return assist_view_json(copy);
}

AppCommandReply receive_assist_values_command(const AppCommandCall& call) {
    CommandArgs args(call.command, call.args);
    auto flow = args.text("flow");
    if (!flow) return std::unexpected(flow.error());
    auto values = args.text_map("values");
    if (!values) return std::unexpected(values.error());
    auto context = args.optional_record<AssistContext>("context", read_assist_context);
    if (!context) return std::unexpected(context.error());

    // Checked after the arguments, so another window that leaves out the flow gets the missing-key
    // text instead; nothing has been stored yet in either case.
    if (call.label != "main") return std::unexpected(std::string(not_allowed_text));

    // Until the flows have been loaded once there is no list to check names against.
    CachedFlowLookup lookup = look_up_cached_flow(call.app, *flow);
    // Stays unset only while the flows are not loaded; a known flow fills it, and a loaded list
    // without the flow ends the call.
    std::optional<std::vector<std::string>> allowed;
    if (lookup.flow) {
        allowed = flow_placeholders(*lookup.flow);
    } else if (lookup.loaded) {
        return std::unexpected(std::string("unknown flow"));
    }

    FlowValues kept = filter_assist_values(*values, allowed);
    // The first star opens the read result and the second the optional record, which is touched
    // only when one was sent.
    const bool has_visit = *context && (*context)->visitId.has_value();
    const bool has_patient = *context && (*context)->patient.has_value();
    // Logs the count and two flags, not the values; it must come before the insert, which moves
    // kept away.
    diag_log(fmt::format("assist: {} value(s) received for {} (visit: {}, patient: {})", kept.size(), *flow, has_visit,
                         has_patient));
    insert_assist_values(call.app, *flow, std::move(kept));
    insert_assist_context(call.app, *flow, *context);
    return null_reply();
}

}  // namespace tavo
