#pragma once
// Which application, and for a browser which site, a window shows.
#include <cstdint>
#include <string_view>

#include "platform/windows.h"
#include "settings/settings.h"
#include "shell/app.h"

namespace tavo {

// Whether a lower-case executable name is one of the web browsers.
bool is_browser_app(std::string_view app);

// The window's application; for a browser also the site of its address bar, read from the
// first of its first eight text fields that holds an address. Fields that cannot be read leave
// the host absent.
EmrApp emr_identity(const App& app, platform::WindowId hwnd, std::uint32_t pid);

}  // namespace tavo
