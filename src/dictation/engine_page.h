#pragma once
// The page the engine runs in: `main` while its current document is the web application.
// Native code hands the engine commands and requests only there: `main` can show other
// sites, and any page can define the engine's hooks.
#include <string>
#include <vector>

#include "shell/app.h"

namespace tavo {

// The production and staging web-app origins, the only documents the engine is installed in.
std::vector<std::string> engine_page_origins();

// Runs `script` in the main world of `main` when its current document has one of those origins
// and no navigation is pending, checked on the main thread just before it runs. Any thread:
// a worker waits for the main thread up to a few seconds; a script that did not get there in
// time never runs. False when it did not run. An empty script only answers the check.
bool eval_in_engine_page(const App& app, const std::string& script);

// `main` shows the web application now.
inline bool engine_page_shown(const App& app) { return eval_in_engine_page(app, std::string()); }

}  // namespace tavo
