#pragma once
// Operations on the program's windows beyond building a local-page window, and the web view
// of a window that shows remote pages (the main window): its top-frame script, page settings
// and the hooks through which native code hears of and decides on what the page does.
// Every operation here runs on the main thread only; the hooks are called there too.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace platform {

struct WindowSpec;

// A window rectangle in logical pixels, as a page asked for it.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowGeometry&) const = default;
};

enum class PageLoadEvent { started, finished };

// A page asks for a new window (window.open, a link with a target).
struct NewWindowRequest {
    std::string url;
    std::optional<WindowGeometry> geometry;  // none when the page asked for no size
};

// A window of its own for a new-window request: the page's popup lives in it with its opener.
// It gets no script and no hook of the program.
struct PopupSpec {
    std::string label;
    std::string title;
    std::optional<WindowGeometry> geometry;
};

struct BrowserHooks {
    // A download starts: the suggested file name (may be empty) → where to save it; nothing
    // cancels the download.
    std::function<std::optional<std::filesystem::path>(const std::string& suggested_name)> download_requested;
    // A download accepted by download_requested ended (saved, failed or cancelled).
    std::function<void(const std::filesystem::path& path, bool succeeded)> download_finished;
    // The popup to open the request in, or nothing to refuse the request.
    std::function<std::optional<PopupSpec>(const NewWindowRequest& request)> new_window;
    // The popup that new_window asked for could not be built; the request is refused.
    std::function<void(const NewWindowRequest& request, const std::string& error)> popup_failed;
    std::function<void(const std::string& title)> title_changed;
    // A load of a new document in the top frame started or finished. Navigations inside the
    // same document (history.pushState, fragment links) are not reported.
    std::function<void(const std::string& url, PageLoadEvent event)> page_load;
};

struct BrowserOptions {
    double min_width = 0;   // 0: no minimum
    double min_height = 0;
    // Runs in the page's main world, in the top frame only, at the creation of every document,
    // after the channel's own scripts.
    std::string top_frame_script;
    // Media may start without a user gesture (the page's audio context is created by
    // natively evaluated script).
    bool autoplay_without_gesture = false;
    // Page script may write the clipboard; it never reads it.
    bool page_may_write_clipboard = false;
    BrowserHooks hooks;
};

enum class PermissionKind { microphone, camera, microphone_and_camera, other };

struct PermissionRequest {
    std::string origin;  // "scheme://host[:port]" of the requesting page
    PermissionKind kind = PermissionKind::other;
};

enum class PermissionAnswer { allow, deny };

using PermissionHandler = std::function<PermissionAnswer(const PermissionRequest&)>;

class WindowOps {
public:
    virtual ~WindowOps() = default;

    // Builds a window like Framework::create_window whose page shows remote pages.
    virtual std::expected<void, std::string> create_browser_window(const WindowSpec& spec,
                                                                   BrowserOptions options) = 0;
    // Answers every permission request of the window's page from now on.
    virtual std::expected<void, std::string> set_permission_handler(const std::string& label,
                                                                    PermissionHandler handler) = 0;
    virtual std::expected<void, std::string> navigate(const std::string& label, const std::string& url) = 0;
    // The address of the document the window shows.
    virtual std::expected<std::string, std::string> current_url(const std::string& label) = 0;
    virtual std::expected<void, std::string> set_title(const std::string& label, const std::string& title) = 0;
    // Clears only the minimised state (a maximised window stays maximised).
    virtual std::expected<void, std::string> unminimize(const std::string& label) = 0;
    virtual std::expected<void, std::string> show(const std::string& label) = 0;
    // Raises the window and gives it the keyboard focus.
    virtual std::expected<void, std::string> focus(const std::string& label) = 0;
    // Removes a window and its label for good.
    virtual std::expected<void, std::string> destroy(const std::string& label) = 0;
    // The user's Downloads folder; an error when it cannot be resolved.
    virtual std::expected<std::filesystem::path, std::string> downloads_dir() = 0;
};

}  // namespace platform
