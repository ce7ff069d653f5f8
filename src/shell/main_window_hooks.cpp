/*
 * Turns the main web view's events into native decisions. main_window_hooks builds the callback
 * set: its lambdas hold their own copy of the App handle, and the download and new-window ones
 * also share counters or names kept alive by shared pointers. A download passes through twice,
 * reserving a name when it is requested and releasing that name when it finishes. A new-window
 * request is either answered with a popup or passed to an external handler and refused. Page loads
 * are handed on to the watchdog.
 */
#include "shell/main_window_hooks.h"

#include <system_error>

#include <fmt/format.h>

#include "build_values.h"
#include "shell/diag_log.h"
#include "shell/page_watchdog.h"
#include "shell/status_line.h"
#include "shell/web_app.h"
#include "shell/web_app_address.h"

namespace tavo {
namespace {

// A dangling link counts as taken too: saving through it would write somewhere else.
bool path_taken(const std::filesystem::path& path) {
    // The error_code overload keeps a failed lookup from throwing. Failures other than a missing
    // file, such as a denied folder, count as taken, so a name that cannot be checked is not used.
    std::error_code error;
    auto status = std::filesystem::symlink_status(path, error);
    if (error) return error != std::errc::no_such_file_or_directory;
    return status.type() != std::filesystem::file_type::not_found;
}

bool is_service_subdomain(const WebAddress& address) {
    if (address.scheme != "https") return false;
    // The leading dot forces a whole-label match: with a service domain of example.com,
    // a.example.com passes, while example.com and badexample.com do not.
    const std::string suffix = "." + std::string(build::service_domain);
    return address.host.size() > suffix.size() && address.host.ends_with(suffix);
}

}  // namespace

std::optional<std::filesystem::path> on_main_download_requested(const App& app, DownloadNames& names,
                                                                const std::string& suggested_name) {
    auto folder = app.fw().window_ops().downloads_dir();
    // The private folder is only a fallback, and its error replaces the first one, so the log line
    // below gives the reason the fallback failed.
    if (!folder) folder = private_download_folder(build::app_identifier);
    if (!folder) {
        diag_log(fmt::format("download: no folder to save to: {}", folder.error()));
        set_status(app, "Download failed", true);
        return std::nullopt;
    }
    return names.reserve(*folder, suggested_name, path_taken);
}

void on_main_download_finished(const App& app, DownloadNames& names, const std::filesystem::path& path,
                               bool succeeded) {
    // Released on failure as well as success; otherwise the name would stay held and later
    // downloads would be numbered past it.
    names.release(path);
    set_status(app, succeeded ? "Saved to Downloads" : "Download failed", true);
}

std::optional<platform::PopupSpec> on_main_new_window(const App& app, PopupCounter& counter,
                                                      const platform::NewWindowRequest& request) {
    auto address = parse_web_address(request.url);
    // An address that does not parse is refused outright and is not handed to the external handler
    // either.
    if (!address) return std::nullopt;
    if (!is_service_subdomain(*address)) {
        open_external_url(app, *address);
        return std::nullopt;
    }
    platform::PopupSpec popup;
    // fetch_add returns the value before the increment, so the labels run popup-0, popup-1 and are
    // not reused when a popup closes.
    popup.label = fmt::format("popup-{}", counter.next.fetch_add(1));
    popup.title = "Sign in";
    popup.geometry = request.geometry;
    return popup;
}

// Before a page has a title the web view reports its address as the title, and an address
// can carry a sign-in code; the standard-error copy of the log is not redacted, so such a
// title is logged as its scheme and host only.
void on_main_title_changed(const std::string& title) {
    if (auto address = parse_web_address(title); address && !address->host.empty()) {
        diag_log(fmt::format("title: {}://{}", address->scheme, address->host));
        return;
    }
    diag_log(fmt::format("title: {}", title));
}

platform::PermissionAnswer on_permission_requested(const platform::PermissionRequest& request) {
    if (request.kind == platform::PermissionKind::microphone && is_web_app_origin(request.origin))
        return platform::PermissionAnswer::allow;
    return platform::PermissionAnswer::deny;
}

platform::BrowserHooks main_window_hooks(const App& app) {
    // Held by shared pointer because the hooks outlive this call and both download lambdas must
    // see the same set of reserved names.
    auto names = std::make_shared<DownloadNames>();
    auto popups = std::make_shared<PopupCounter>();
    platform::BrowserHooks hooks;
    hooks.download_requested = [app, names](const std::string& suggested) {
        return on_main_download_requested(app, *names, suggested);
    };
    hooks.download_finished = [app, names](const std::filesystem::path& path, bool succeeded) {
        on_main_download_finished(app, *names, path, succeeded);
    };
    hooks.new_window = [app, popups](const platform::NewWindowRequest& request) {
        return on_main_new_window(app, *popups, request);
    };
    // A popup that could not be made still leads somewhere: its address is opened externally, and
    // the error text is ignored.
    hooks.popup_failed = [app](const platform::NewWindowRequest& request, const std::string&) {
        if (auto address = parse_web_address(request.url)) open_external_url(app, *address);
    };
    hooks.title_changed = [](const std::string& title) { on_main_title_changed(title); };
    hooks.page_load = [app](const std::string& url, platform::PageLoadEvent event) {
        on_main_page_load(app, url, event);
    };
    return hooks;
}

}  // namespace tavo
