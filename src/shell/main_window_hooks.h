#pragma once
// What the main window's web view reports, and what native code decides on it: downloads,
// new windows, title changes, page loads and permission requests. All run on the main thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/window_ops.h"
#include "shell/app.h"
#include "shell/download_names.h"

namespace tavo {

// The new-window handler's own counter: popups are "popup-0", "popup-1", … per main window.
struct PopupCounter {
    std::atomic<std::uint64_t> next{0};
};

// The hooks of one main window, sharing its popup counter and its held download names.
platform::BrowserHooks main_window_hooks(const App& app);

// The save path of a download, numbered past existing and held names; nothing when no folder
// is usable (the status then says the download failed).
std::optional<std::filesystem::path> on_main_download_requested(const App& app, DownloadNames& names,
                                                                const std::string& suggested_name);
void on_main_download_finished(const App& app, DownloadNames& names, const std::filesystem::path& path,
                               bool succeeded);

// A "Sign in" popup for an https address on a subdomain of the service domain (not the bare
// domain); every other address goes to the system's handler and the request is refused.
std::optional<platform::PopupSpec> on_main_new_window(const App& app, PopupCounter& counter,
                                                      const platform::NewWindowRequest& request);
void on_main_title_changed(const std::string& title);

// The microphone for the two web-app origins exactly; everything else is denied.
platform::PermissionAnswer on_permission_requested(const platform::PermissionRequest& request);

}  // namespace tavo
