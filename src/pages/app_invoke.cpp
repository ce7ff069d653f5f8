/*
 * Carries one page call from argument text to answer text: parse, dispatch, then wrap the result
 * or the error as a reply.
 */
#include "pages/app_invoke.h"

#include <fmt/format.h>

#include "pages/app_commands.h"
#include "pages/command_replies.h"

namespace tavo {

platform::CommandReply app_invoke_handler(const App& app, const platform::CommandCall& call) {
    // Key order of the arguments does not matter; a repeated key keeps its last value.
    nlohmann::json args = nlohmann::json::parse(call.args, nullptr, false);
    // Only text that fails to parse stops here; valid JSON such as [] goes on, and CommandArgs
    // then finds no keys in it.
    if (args.is_discarded())
        return platform::CommandReply::failure(
            fmt::format("invalid args for command `{}`: the arguments are not JSON", call.command));
    AppCommandReply reply = dispatch_app_command(app, call.label, call.origin, call.command, args);
    if (!reply) return platform::CommandReply::failure(reply.error());
    return platform::CommandReply::success(reply_text(*reply));
}

void install_app_command_handler(const App& app) {
    // The handler can outlive the caller's object, so it holds its own copy.
    App copy = app;
    app.fw().set_command_handler([copy](const platform::CommandCall& call) { return app_invoke_handler(copy, call); });
}

}  // namespace tavo
