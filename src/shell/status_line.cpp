#include "shell/status_line.h"

#include <fmt/format.h>

#include "shell/app_state.h"
#include "shell/diag_log.h"

namespace tavo {

// The tooltip, the pages' event and the auto-clear come with the status line itself.
void set_status(const App& app, const std::string& text, bool) {
    auto& shared = state<AppState>(app);
    shared.status_generation.fetch_add(1);
    shared.status.set(text);
    diag_log(fmt::format("status: {}", text));
}

}  // namespace tavo
