/*
 * Broadcasts a bare change signal; no setting values travel with it.
 */
#include "shell/settings_changed.h"

namespace tavo {

void emit_settings_changed(const App& app) { app.fw().emit_to_all("tavo-settings", "null"); }

}  // namespace tavo
