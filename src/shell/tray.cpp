#include "shell/tray.h"

#include <chrono>
#include <optional>

#include "shell/app_state.h"

namespace tavo {

// The tray icon is not built yet: none exists.
std::expected<bool, std::string> build_tray_icon(const App&, const Settings&) { return false; }

}  // namespace tavo

namespace tavo {

namespace {
constexpr std::chrono::milliseconds tray_call_deadline{2000};
}

void set_tray_tooltip(const App& app, const std::string& text) {
    auto* shared = try_state<AppState>(app);
    if (!shared) return;
    std::optional<TrayRecord> tray = shared->tray.get();
    if (!tray) return;
    platform::Framework* fw = app.framework;
    platform::run_on_main_and_wait(*fw, tray_call_deadline,
                                   [fw, id = tray->icon.id, text] { (void)fw->set_tray_tooltip(id, text); });
}

}  // namespace tavo
