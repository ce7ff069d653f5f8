#pragma once
#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/launch_actions.h"
#include "shell/start_actions.h"

namespace tavo {

// Registers the "tavo" link scheme for the current user and listens for new links.
void register_link_schemes(const App& app);
// Hands a second start's arguments to link handling: a lone argument that is a link of
// our scheme arrives as a new link.
void deliver_second_start_links(const App& app, const std::vector<std::string>& arguments);
// The links this start was given.
std::vector<std::string> start_links(const App& app);
// The action a link names, or None.
LaunchAction deep_link_action(const std::string& link);
// The code and state of an acceptable browser sign-in return link.
std::optional<SignInReturn> sign_in_return(const std::string& link);

}  // namespace tavo
