/*
 * Declares the Qt side of the Framework interface as one class whose methods are spread over
 * several source files, named beside the declarations. Windows are addressed by label through a
 * single map of web views, which create_window fills. Work from other threads reaches the main
 * thread through post, and run_event_loop carries it out there. Operations that can fail return
 * their error as text in a std::expected.
 */
#pragma once
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QWebEngineView>

#include <map>
#include <memory>

#include "platform/framework.h"

namespace platform::qt {

// Declared only by name: the class holds plain pointers to them, so users of this header need not
// include their definitions.
class PageHost;
class QtWindowOps;

// QObject has to stay the first base, because Qt's meta-object compiler requires it.
class QtFramework final : public QObject, public Framework {
    Q_OBJECT
public:
    QtFramework();
    ~QtFramework() override;

    StateRegistry& states() override { return states_; }
    bool is_main_thread() const override;
    // Callable from any thread while the application lives. True means that the work was queued,
    // not that it has run; false means that there is no application or it is closing down.
    bool post(std::function<void()> work) override;
    int run_event_loop() override;
    // Returns before the loop has ended. The status becomes the result of run_event_loop: after
    // quit(0) it returns 0.
    void quit(int status) override;

    // Fails when a live view already has the label; a label whose view was destroyed can be used
    // again.
    std::expected<void, std::string> create_window(const WindowSpec& spec) override;
    bool window_exists(const std::string& label) const override;
    std::expected<bool, std::string> window_visible(const std::string& label) const override;  // qt_window_visibility.cpp
    std::expected<void, std::string> hide_window(const std::string& label) override;            // qt_window_visibility.cpp
    std::expected<void, std::string> eval_in_window(const std::string& label,
                                                    const std::string& script) override;  // qt_window_script.cpp
    std::expected<void, std::string> eval_in_document(const std::string& label, const std::vector<std::string>& origins,
                                                      const std::string& script) override;  // qt_ptt_channel.cpp

    std::expected<std::filesystem::path, std::string> config_dir() const override;
    // A "logs" folder below the state folder, not below config_dir. It is only named here, not
    // created, and a failure to find the state folder is passed on.
    std::expected<std::filesystem::path, std::string> log_dir() const override;

    void emit_to_all(const std::string& event, const std::string& payload_json) override;  // qt_events.cpp
    std::expected<void, std::string> set_tray_tooltip(const std::string& icon_id,
                                                      const std::string& text) override;  // qt_tray_tooltip.cpp
    std::expected<void, std::string> open_with_system(const std::string& target) override;  // qt_system_opener.cpp
    std::expected<void, std::string> set_window_size(const std::string& label, double width,
                                                     double height) override;  // qt_window_size.cpp
    std::vector<Monitor> monitors() override;  // qt_monitors.cpp
    std::expected<void, std::string> move_window(const std::string& label, std::int32_t x,
                                                 std::int32_t y) override;  // qt_monitors.cpp

    void set_command_handler(CommandHandler handler) override;  // qt_page_host.cpp
    void set_window_event_handler(WindowEventHandler handler) override;  // qt_window_events.cpp
    // Kept until the next focus_for_launch, which uses it up; an empty id drops a pending one.
    // Main thread only.
    void set_launch_startup_id(const std::string& startup_id) override;  // qt_launch_focus.cpp
    void emit_to(const std::string& label, const std::string& event,
                 const std::string& payload_json) override;  // qt_page_host.cpp
    // Hands an event to the listeners of every window's page; any thread.
    void emit_to_every_page(const std::string& event, const std::string& payload_json);  // qt_page_host.cpp
    // The same object on each call. Its handler is called from the event queue on the main thread,
    // after the key event itself has been dealt with.
    GlobalShortcuts& global_shortcuts() override;  // qt_hotkeys.cpp
    SystemTray& tray() override;                  // qt_tray.cpp
    LinkSchemes& link_schemes() override;          // qt_link_schemes.cpp
    // Blocks the calling worker until the answer, the deadline or a cancel, and refuses the main
    // thread. An HTTP status such as 404 comes back as a response, not as an error.
    std::expected<HttpResponse, std::string> http_get(const HttpRequest& request) override;  // qt_http.cpp
    WindowOps& window_ops() override;              // qt_window_ops.cpp
    // qt_placed_window.cpp
    std::optional<PixelPoint> pointer_position() override;
    std::expected<WindowFrame, std::string> window_frame(const std::string& label) override;
    std::expected<void, std::string> set_window_rect(const std::string& label, const PixelRect& rect) override;
    std::expected<void, std::string> show_without_activation(const std::string& label) override;
    // qt_bar_window.cpp
    std::expected<void, std::string> set_window_focusable(const std::string& label, bool focusable) override;
    std::optional<std::uint64_t> native_window_id(const std::string& label) override;
    std::expected<void, std::string> start_window_drag(const std::string& label) override;
    std::expected<void, std::string> keep_above_without_activation(const std::string& label) override;

private:
    PageHost& page_host();  // qt_page_host.cpp
    // Gives a new window's view its page (profile, channel) and loads `url` in it.
    void load_window_page(QWebEngineView* view, const std::string& label, const QUrl& url);  // qt_page_host.cpp
    void install_quit_signals();

    StateRegistry states_;
    // A pointer here turns null by itself when its view is destroyed while the entry stays, so
    // finding a label is not enough: test the pointer too, as window_exists does.
    std::map<std::string, QPointer<QWebEngineView>> windows_;
    // Watches the read end of the signal pipe; stays empty if the pipe could not be made.
    std::unique_ptr<QSocketNotifier> signal_notifier_;
    PageHost* page_host_ = nullptr;  // made on first use; lives until the process ends
    // Gives the window operations access to the private members, the view map among them.
    friend class QtWindowOps;
    QtWindowOps* window_ops_ = nullptr;  // made on first use; lives until the process ends
};

}  // namespace platform::qt
