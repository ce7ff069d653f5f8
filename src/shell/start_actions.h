#pragma once
// The ordered list of actions a start runs: command line first, then start links, with a
// browser sign-in return becoming the main window's first address.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "shell/launch_actions.h"

namespace tavo {

// A sign-in return link's code and state.
struct SignInReturn {
    std::string code;
    std::string state;
};

struct StartActions {
    std::vector<LaunchAction> actions;
    std::optional<std::string> pending_main_url;  // set when a start link was a sign-in return
};

struct StartLinkRules {
    std::function<LaunchAction(const std::string& link)> deep_link_action;
    std::function<std::optional<SignInReturn>(const std::string& link)> sign_in_return;
};

// `arguments` excludes the program's own path. Logs the sign-in line when a return link
// yields the first address.
StartActions collect_start_actions(const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& start_links,
                                   Environment environment, const StartLinkRules& rules);

}  // namespace tavo
