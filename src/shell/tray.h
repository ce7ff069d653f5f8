#pragma once
// The tray icon: built once at start-up with its menu, clicked to open the main window,
// and carrying the status in its tooltip.
#include <expected>
#include <string>

#include "platform/tray.h"
#include "shell/app.h"

namespace tavo {

// Builds the menu and shows the icon `tavo` with it, then stores the TrayRecord (replacing an
// earlier one). The error (picture, icon, or the main thread not answering) stops start-up.
// Any thread.
std::expected<void, std::string> build_tray_icon(const App& app);

// The icon's own events: a left click opens the main window; the rest do nothing here.
void on_tray_icon_click(const App& app, const platform::TrayIconEvent& event);

// Whether the desktop shows tray icons, as found when the icon was built (true before).
// Without one, closing the main window has to quit: there would be no other way to.
bool tray_available();

}  // namespace tavo

namespace tavo {

// Sets the tray icon's tooltip once the icon exists (nothing before): inline on the main
// thread, posted and waited for from other threads, skipped once the event loop takes no
// more work. Failures are dropped.
void set_tray_tooltip(const App& app, const std::string& text);

}  // namespace tavo
