#pragma once
// The app command dispatcher: every call a page script makes to native code, after the
// permission table let it through. Runs on the main thread; each call is answered exactly
// once, with a JSON value (null when there is nothing to return) or an error text.
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/app.h"

namespace tavo {

// Replies are ordered: key order is part of the reply records' format.
using AppCommandReply = std::expected<nlohmann::ordered_json, std::string>;

// Whether the name is one of the 21 app commands (compared exactly).
bool is_app_command(std::string_view command);

// Runs the command `command` with its one argument object, for the window `label` whose
// document has the origin `origin` (both as the framework knows them, never as the page
// says). A name that is none of the commands is refused with "Command {} not found".
AppCommandReply dispatch_app_command(const App& app, std::string_view label, std::string_view origin,
                                  std::string_view command, const nlohmann::json& args);

}  // namespace tavo
