#pragma once
#include <optional>
#include <string>

#include "shell/app.h"

namespace tavo {

struct UpdateEndpoint {
    std::string manifest_url;
    std::string public_key;
};

// The update channel of this build, or nothing when it has none.
std::optional<UpdateEndpoint> update_endpoint();
// Starts the update loop (first check after 60 s, then every 6 h).
void run_update_loop(const App& app, UpdateEndpoint endpoint);
// Installs the downloaded update and restarts into it; main thread.
void update_restart(const App& app);

}  // namespace tavo
