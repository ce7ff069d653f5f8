/*
 * Builds the list of actions for a start. Command-line actions come before link actions, in their
 * given order and with duplicates kept. The links are read a second time for a sign-in return,
 * which yields an address rather than an action.
 */
#include "shell/start_actions.h"

#include <fmt/format.h>

#include "shell/diag_log.h"
#include "shell/web_app.h"

namespace tavo {

StartActions collect_start_actions(const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& start_links,
                                   Environment environment, const StartLinkRules& rules) {
    StartActions out;
    for (const auto& argument : arguments) {
        LaunchAction action = launch_action_of_arg(argument);
        if (action != LaunchAction::None) out.actions.push_back(action);
    }
    for (const auto& link : start_links) {
        LaunchAction action = rules.deep_link_action(link);
        if (action != LaunchAction::None) out.actions.push_back(action);
    }
    for (const auto& link : start_links) {
        auto accepted = rules.sign_in_return(link);
        if (!accepted) continue;
        // The code and state sit in the fragment, which a browser does not send to the server in
        // its request.
        std::string address = fmt::format("{}/desktop-signed-in#code={}&state={}", web_app_origin(environment),
                                          accepted->code, accepted->state);
        // Checked because both values are inserted as they came; an address that fails is dropped,
        // and the break below still ends the search.
        if (parses_as_address(address)) {
            diag_log("sign-in: app started by the browser sign-in");
            out.pending_main_url = std::move(address);
        }
        break;  // later sign-in returns among the start links are ignored
    }
    // A plain start, with no recognised argument or link, therefore yields exactly one action,
    // Open.
    if (out.actions.empty()) out.actions.push_back(LaunchAction::Open);
    return out;
}

}  // namespace tavo
