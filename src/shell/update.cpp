#include "shell/update.h"

#include "build_values.h"
#include "shell/diag_log.h"

namespace tavo {

std::optional<UpdateEndpoint> update_endpoint() {
    if (build::update_base.empty() || build::update_public_key.empty()) return std::nullopt;
    return UpdateEndpoint{std::string(build::update_base) + "/latest.json", std::string(build::update_public_key)};
}

// The update loop is not built yet: say so rather than pretend to check.
void run_update_loop(const App&, UpdateEndpoint) { diag_log("update: self-update is not available in this version"); }

// Seam: nothing is ever downloaded yet, so there is nothing to install.
void update_restart(const App&) {}

}  // namespace tavo
