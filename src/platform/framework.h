#pragma once
// What a desktop web-view application framework gives the program. The subsystem code
// reaches windows, the main thread, the event loop and the application folders only
// through this interface; src/platform/qt implements it, tests/fakes records it.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/global_shortcuts.h"
#include "platform/link_schemes.h"
#include "platform/http_get.h"
#include "platform/monitors.h"
#include "platform/placed_window.h"
#include "platform/state_registry.h"
#include "platform/tray.h"
#include "platform/window_ops.h"

namespace platform {

// A window hosting a web view, created once under its label.
struct WindowSpec {
    std::string label;
    std::string url;    // a local page address or a remote https address
    std::string title;
    double width = 800;  // logical pixels
    double height = 600;
    bool visible = true;
    bool resizable = true;
    bool decorations = true;
    bool always_on_top = false;
    bool skip_taskbar = false;  // also kept out of the pager
    bool focus = true;          // takes the focus when shown
    // The fields below are honoured by create_window (local-page windows).
    double min_width = 0;  // 0: no minimum
    double min_height = 0;
    bool centered = false;  // centred on the monitor it opens on
    bool shadow = true;
    bool transparent = false;  // window and page; painted opaque where nothing composites
    bool on_all_workspaces = false;
    bool focusable = true;  // false: never takes the keyboard focus, not even when clicked
};

// A window event as the window-event handler hears it, on the main thread.
struct WindowEvent {
    // Moved and Resized: the window's own frame changed; Focused: it gained or lost the focus.
    enum class Kind : std::uint8_t { CloseRequested, Moved, Resized, Focused };
    std::string label;
    Kind kind = Kind::CloseRequested;
    bool focused = false;  // Focused: whether the window now has the focus
};

// Whether the framework goes on with what the event does by itself (a close request closes).
enum class WindowEventOutcome : std::uint8_t { Proceed, Prevent };

using WindowEventHandler = std::function<WindowEventOutcome(const WindowEvent&)>;

// One call from a page to native code. The label and the document's address are what
// native code knows about the sender itself, never what the page says; the call has
// passed the permission table before a handler sees it.
struct CommandCall {
    std::string label;    // the calling window
    std::string origin;   // "scheme://host[:port]" of the calling document
    std::string url;      // the calling document's full address
    std::string command;  // the command name as the page sent it
    std::string args;     // JSON text of the arguments object
};

// The answer to a call: a JSON value, or an error text that the page's call rejects with.
struct CommandReply {
    bool ok = true;
    std::string value = "null";  // JSON text, when ok
    std::string error;           // when not ok

    static CommandReply success(std::string json_text = "null") { return {true, std::move(json_text), {}}; }
    static CommandReply failure(std::string text) { return {false, "null", std::move(text)}; }
};

// Runs one command on the main thread and answers it exactly once.
using CommandHandler = std::function<CommandReply(const CommandCall&)>;

class Framework {
public:
    virtual ~Framework() = default;

    // The shared state records, reachable from any thread.
    virtual StateRegistry& states() = 0;

    // Main thread and event loop.
    virtual bool is_main_thread() const = 0;
    // Queues `work` to run on the main thread; false when the loop no longer takes work.
    virtual bool post(std::function<void()> work) = 0;
    // Runs the event loop until quit; returns the exit status.
    virtual int run_event_loop() = 0;
    // Asks the event loop to end with `status`; callable from any thread.
    virtual void quit(int status) = 0;

    // Windows, keyed by label; main thread only.
    virtual std::expected<void, std::string> create_window(const WindowSpec& spec) = 0;
    virtual bool window_exists(const std::string& label) const = 0;
    // Whether the window is shown; an unknown label is an error. Main thread only.
    virtual std::expected<bool, std::string> window_visible(const std::string& label) const = 0;
    // Hides the window, which stays created; an unknown label is an error. Main thread only.
    virtual std::expected<void, std::string> hide_window(const std::string& label) = 0;
    // Hands `script` to the page of window `label` for evaluation in the page's own world;
    // the script's result is not awaited. Any thread: from another one the hand-over is
    // posted to the main thread and waited for (a few seconds at most). The error names a
    // missing window or page, or a main thread that did not take the script.
    virtual std::expected<void, std::string> eval_in_window(const std::string& label,
                                                            const std::string& script) = 0;
    // Runs `script` in the main world of window `label`'s page only while the page's current
    // document, as native code knows it (never the address the view shows, which already
    // names a pending target), has one of `origins` exactly and no navigation is pending.
    // Main thread only; the script's result is not awaited. The error says why nothing ran;
    // an empty script runs nothing and only answers the check.
    virtual std::expected<void, std::string> eval_in_document(const std::string& label,
                                                              const std::vector<std::string>& origins,
                                                              const std::string& script) {
        (void)origins;
        (void)script;
        return std::unexpected("no window `" + label + "`");
    }

    // Application folders (not created here).
    virtual std::expected<std::filesystem::path, std::string> config_dir() const = 0;
    virtual std::expected<std::filesystem::path, std::string> log_dir() const = 0;

    // Sends `event` to the page of every window, with a JSON text as its payload; a payload
    // that is not JSON is dropped. Callable from any thread; failures are dropped.
    virtual void emit_to_all(const std::string& event, const std::string& payload_json) = 0;

    // The tooltip of a tray icon by its id; main thread only.
    virtual std::expected<void, std::string> set_tray_tooltip(const std::string& icon_id,
                                                              const std::string& text) = 0;

    // Opens an address or a folder with the desktop's default program and waits for the
    // system opener's answer; never on the main thread.
    virtual std::expected<void, std::string> open_with_system(const std::string& target) = 0;

    // Gives a window a new inner size in logical pixels; main thread only.
    virtual std::expected<void, std::string> set_window_size(const std::string& label, double width,
                                                             double height) = 0;

    // The monitors, the primary one marked; empty when none can be read. Main thread only.
    virtual std::vector<Monitor> monitors() = 0;
    // Moves a window's top-left corner to a point in physical pixels; main thread only.
    virtual std::expected<void, std::string> move_window(const std::string& label, std::int32_t x,
                                                         std::int32_t y) = 0;

    // The handler of every page call that the permission table lets through (app commands;
    // the event commands are the framework's own). Install before the first window exists.
    virtual void set_command_handler(CommandHandler handler) = 0;

    // The handler of every event of every window. Install before the first window exists.
    virtual void set_window_event_handler(WindowEventHandler handler) = 0;
    // The start-up id of a launch that a second start handed over: the next window brought to
    // the front takes the focus for that launch, as the window manager allows a launch the
    // user asked for. An empty id forgets a pending one. Main thread only.
    virtual void set_launch_startup_id(const std::string& startup_id) = 0;

    // Sends `event` to the listeners of the page in window `label`, with a JSON text as its
    // payload; dropped when the window, a listener or valid JSON is missing. Any thread.
    virtual void emit_to(const std::string& label, const std::string& event, const std::string& payload_json) = 0;

    // System-wide hotkeys, delivered on the main thread.
    virtual GlobalShortcuts& global_shortcuts() = 0;

    // Window operations and the web view of a window that shows remote pages; main thread only.
    virtual WindowOps& window_ops() = 0;

    // The notification-area icon and its menu; main thread only.
    virtual SystemTray& tray() = 0;
    // Windows the program places itself, in physical pixels (placed_window.h); main thread
    // only. The pointer's position, or none when it cannot be read.
    virtual std::optional<PixelPoint> pointer_position() { return std::nullopt; }
    // The window's outer rectangle and its monitor's scale.
    virtual std::expected<WindowFrame, std::string> window_frame(const std::string& label) {
        return std::unexpected("no window `" + label + "`");
    }
    // Gives the window this outer rectangle.
    virtual std::expected<void, std::string> set_window_rect(const std::string& label, const PixelRect& rect) {
        (void)rect;
        return std::unexpected("no window `" + label + "`");
    }
    // Shows the window without activating it: the focus stays where it is.
    virtual std::expected<void, std::string> show_without_activation(const std::string& label) {
        return std::unexpected("no window `" + label + "`");
    }

    // The keyboard hand-over of a window built not to take the focus (main thread only): lets
    // it take the focus, its web view included, or refuses the focus again, in place.
    virtual std::expected<void, std::string> set_window_focusable(const std::string& label, bool focusable) {
        (void)focusable;
        return std::unexpected("no window `" + label + "`");
    }
    // The window's id as the desktop's window queries name it; none before it exists.
    virtual std::optional<std::uint64_t> native_window_id(const std::string& label) {
        (void)label;
        return std::nullopt;
    }
    // Starts moving the window with the mouse, from the pointer's position, as the window
    // manager moves windows; the error says why no move started.
    virtual std::expected<void, std::string> start_window_drag(const std::string& label) {
        return std::unexpected("no window `" + label + "`");
    }
    // Keeps a shown window above the others and raises it, without activating it.
    virtual std::expected<void, std::string> keep_above_without_activation(const std::string& label) {
        return std::unexpected("no window `" + label + "`");
    }

    // Link-scheme registration, start links and links handed over by a second start.
    virtual LinkSchemes& link_schemes() = 0;

    // One HTTPS GET, blocking the calling thread (never the main thread) until the answer,
    // the request's deadline or `cancel`; follows the system's proxy settings. The error
    // says why no answer came. A framework without a network stack refuses every request.
    virtual std::expected<HttpResponse, std::string> http_get(const HttpRequest& request) {
        (void)request;
        return std::unexpected(std::string("no network access in this program"));
    }
};

// Runs `work` on the main thread and waits up to `deadline` for it. On the main thread it
// runs inline. `work` must capture only shared state, never the caller's stack: when the
// wait gives up, a closure that has not started yet is dropped without running, so a late
// action never lands after its caller stopped caring. Returns false when it did not run in time.
bool run_on_main_and_wait(Framework& fw, std::chrono::milliseconds deadline,
                          std::function<void()> work);

// The same with a result: nothing when the work did not run in time.
template <class R>
std::optional<R> run_on_main_and_wait_for(Framework& fw, std::chrono::milliseconds deadline,
                                          std::function<R()> work) {
    auto result = std::make_shared<std::optional<R>>();
    auto ran = run_on_main_and_wait(fw, deadline, [result, work = std::move(work)] { *result = work(); });
    if (!ran) return std::nullopt;
    return std::move(*result);
}

}  // namespace platform
