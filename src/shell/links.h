#pragma once
// Links of the program's scheme: the browser sign-in returning to the main window, and links
// that name launch actions, at start and while the program runs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "shell/app.h"
#include "shell/launch_actions.h"
#include "shell/start_actions.h"

namespace tavo {

// Registers the link schemes of the configuration for the current user (an error is
// ignored) and listens for new links with `deep_link_listener`.
void register_link_schemes(const App& app);
// Hands a second start's arguments to link handling: a lone argument that is a link of
// our scheme arrives as a new link.
void deliver_second_start_links(const App& app, const std::vector<std::string>& arguments);
// The links this start was given; none when they cannot be read.
std::vector<std::string> start_links(const App& app);

// True when every character is an ASCII letter, an ASCII digit, "-" or "_" (so for "" too).
bool is_token_text(std::string_view text);
// The action a link names, or None.
LaunchAction deep_link_action(const std::string& link);
// The code and state of an acceptable browser sign-in return link.
std::optional<SignInReturn> sign_in_return(const std::string& link);

// What a link may run: a web page can open any link of the scheme once the user has allowed
// it for the sign-in, so links never paste the note or type into the EMR. Paste and SendToEmr
// become None with one log line; other actions pass.
LaunchAction allowed_link_action(LaunchAction action);
// `deep_link_action` through `allowed_link_action`: what a start link runs.
LaunchAction start_link_action(const std::string& link);

// "{origin}/desktop-signed-in#code={}&state={}", the pair form-encoded, so no text of the
// link can reach the origin or the path. None when the result does not parse.
std::optional<std::string> sign_in_address(Environment environment, const SignInReturn& accepted);

// The listener of `deep-link://new-url`.
void deep_link_listener(const App& app, const std::string& payload_json);
// One delivery of links: a JSON array of address texts. Anything else, or one element that is
// not an absolute address, ignores the whole delivery.
void deep_link_event(const App& app, const std::string& payload_json);

}  // namespace tavo
