#include "emr/identity.h"

#include <algorithm>
#include <array>

#include "emr/app_names.h"
#include "emr/ascii_text.h"
#include "emr/host.h"
#include "emr/ui_automation.h"

namespace tavo {
namespace {

// The browsers' executable names on Windows and macOS, then the Linux builds of the same
// browsers.
constexpr std::array<std::string_view, 20> browser_apps = {
    "msedge",          "chrome",         "firefox",           "brave",
    "opera",           "vivaldi",        "iexplore",          "com.microsoft.edgemac",
    "com.google.chrome", "org.mozilla.firefox", "com.apple.safari", "com.brave.browser",
    "com.vivaldi.vivaldi",
    "firefox-esr",     "chromium",       "chromium-browser",  "google-chrome",
    "brave-browser",   "vivaldi-bin",    "microsoft-edge",
};

// Address bars come first in a browser's tree; fields further down are page content.
constexpr std::size_t address_fields_read = 8;

}  // namespace

bool is_browser_app(std::string_view app) {
    return std::find(browser_apps.begin(), browser_apps.end(), app) != browser_apps.end();
}

EmrApp emr_identity(const App& app, platform::WindowId hwnd, std::uint32_t pid) {
    const std::string exe = process_image_path(app, pid).value_or("");
    EmrApp identity;
    identity.app = ascii_lower(exe);
    identity.name = friendly_app_name(exe);
    identity.browser = is_browser_app(identity.app);
    if (!identity.browser) return identity;

    auto window = uia_client_for_thread(app).element_of_window(hwnd);
    if (!window) return identity;
    platform::ElementQuery edits;
    edits.roles = {platform::ElementRole::Edit};
    auto fields = find_all_descendants(app, window, edits);
    if (!fields) return identity;
    for (std::size_t i = 0; i < fields->size() && i < address_fields_read; ++i) {
        auto text = element_value_text(app, (*fields)[i]);
        if (!text) continue;
        if (auto site = site_of_address(*text)) {
            identity.host = std::move(site);
            break;
        }
    }
    return identity;
}

}  // namespace tavo
