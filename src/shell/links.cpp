#include "shell/links.h"

namespace tavo {

// Links are not handled yet: no scheme is registered, no start link is read, no link
// names an action or a sign-in return.
void register_link_schemes(const App&) {}
void deliver_second_start_links(const App&, const std::vector<std::string>&) {}
std::vector<std::string> start_links(const App&) { return {}; }
LaunchAction deep_link_action(const std::string&) { return LaunchAction::None; }
std::optional<SignInReturn> sign_in_return(const std::string&) { return std::nullopt; }

}  // namespace tavo
