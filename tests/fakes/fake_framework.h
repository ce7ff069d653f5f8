#pragma once
// An in-memory framework: the constructing thread is the main thread, posted work waits in
// a queue until the test runs it, windows are only recorded.
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "fakes/fake_hotkeys.h"
#include "fakes/fake_link_schemes.h"
#include "fakes/fake_tray.h"
#include "fakes/fake_window_ops.h"
#include "platform/framework.h"

namespace fakes {

class FakeFramework : public platform::Framework {
public:
    explicit FakeFramework(std::filesystem::path root = {});

    platform::StateRegistry& states() override { return states_; }
    bool is_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
    bool post(std::function<void()> work) override;
    int run_event_loop() override;
    void quit(int status) override;

    std::expected<void, std::string> create_window(const platform::WindowSpec& spec) override;
    bool window_exists(const std::string& label) const override;
    // From the recorded spec's `visible`; hide_window clears it. `fail_visibility` makes the question fail.
    std::expected<bool, std::string> window_visible(const std::string& label) const override;
    std::expected<void, std::string> hide_window(const std::string& label) override;
    bool fail_visibility = false;
    // Every script handed to a page, in order, with whether it came on the main thread; an
    // unknown label or `eval_error` fails the hand-over. `on_eval` sees each script handed
    // over, outside the fake's lock (a test answers from it as the page would).
    struct Eval {
        std::string window;
        std::string script;
        bool on_main = false;
        bool document_checked = false;  // came through eval_in_document
    };
    std::expected<void, std::string> eval_in_window(const std::string& label, const std::string& script) override;
    // Recorded like eval_in_window when the window's document passes: its origin is
    // `document_origins[label]` (a window without an entry shows the first allowed origin) and
    // the label is not in `navigating`. Off the main thread it is refused.
    std::expected<void, std::string> eval_in_document(const std::string& label, const std::vector<std::string>& origins,
                                                      const std::string& script) override;
    std::map<std::string, std::string> document_origins;
    std::vector<std::string> navigating;
    std::vector<Eval> evals() const;
    std::optional<std::string> eval_error;
    std::function<void(const Eval&)> on_eval;

    std::expected<std::filesystem::path, std::string> config_dir() const override;
    std::expected<std::filesystem::path, std::string> log_dir() const override;

    void emit_to_all(const std::string& event, const std::string& payload_json) override;
    std::expected<void, std::string> set_tray_tooltip(const std::string& icon_id, const std::string& text) override;
    std::expected<void, std::string> open_with_system(const std::string& target) override;
    // Records the size in the window's spec; an unknown label is an error.
    std::expected<void, std::string> set_window_size(const std::string& label, double width,
                                                     double height) override;
    // `monitor_list` as it stands; moves are recorded per window (an unknown label is an error).
    std::vector<platform::Monitor> monitors() override;
    std::expected<void, std::string> move_window(const std::string& label, std::int32_t x, std::int32_t y) override;
    std::vector<platform::Monitor> monitor_list;
    struct Move {
        std::string window;
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool on_main = false;
    };
    std::vector<Move> moves() const;

    // One delivered event per window that existed when it was sent.
    struct Event {
        std::string window;
        std::string event;
        std::string payload_json;
    };
    std::vector<Event> events() const;
    // The last tooltip set per tray icon id, and how many tooltip calls came off the main thread.
    std::map<std::string, std::string> tray_tooltips() const;
    int tray_calls_off_main = 0;
    // What the system opener was asked to open; `opener_error` makes it fail.
    std::vector<std::string> opened() const;
    std::optional<std::string> opener_error;

    // The page channel: the installed command handler, and a page call played in as if the
    // permission table had let it through ("Command {} not found" without a handler).
    void set_command_handler(platform::CommandHandler handler) override;
    void emit_to(const std::string& label, const std::string& event, const std::string& payload_json) override;
    // Sees each event sent with emit_to as it is sent, outside the fake's lock.
    std::function<void(const Event&)> on_emit;
    platform::CommandReply play_call(const platform::CommandCall& call);

    // Window events (fake_window_events.cpp): the installed handler, and an event played in as
    // the framework delivers it; a close that proceeds (or finds no handler) hides the window.
    void set_window_event_handler(platform::WindowEventHandler handler) override;
    platform::WindowEventOutcome play_window_event(const platform::WindowEvent& event);
    // Every launch start-up id handed to the framework, in order.
    void set_launch_startup_id(const std::string& startup_id) override;
    std::vector<std::string> launch_startup_ids() const;
    platform::WindowEventHandler window_event_handler;
    std::vector<std::string> launch_ids;

    platform::GlobalShortcuts& global_shortcuts() override { return shortcuts; }
    FakeGlobalShortcuts shortcuts;

    platform::SystemTray& tray() override { return system_tray; }
    FakeTray system_tray;

    platform::LinkSchemes& link_schemes() override { return links; }
    FakeLinkSchemes links;

    platform::WindowOps& window_ops() override { return ops; }
    FakeWindowOps ops{*this};
    // Forgets a window (what destroying it leaves); false when there was none.
    bool remove_window(const std::string& label);

    // Runs the queued work on the calling thread (the test's main thread); returns how much ran.
    std::size_t run_posted();
    std::size_t posted_count() const;
    std::map<std::string, platform::WindowSpec> windows() const;

    bool refuse_posts = false;
    bool fail_config_dir = false;

    // Placed windows (fake_placed_window.cpp): `pointer` is the pointer's position; a window's
    // frame is what `frames` holds, its rectangle replaced by set_window_rect (each recorded in
    // `rects_set`); a show without activation marks the window visible and is counted.
    std::optional<platform::PixelPoint> pointer_position() override;
    std::expected<platform::WindowFrame, std::string> window_frame(const std::string& label) override;
    std::expected<void, std::string> set_window_rect(const std::string& label, const platform::PixelRect& rect) override;
    std::expected<void, std::string> show_without_activation(const std::string& label) override;
    std::optional<platform::PixelPoint> pointer;
    std::map<std::string, platform::WindowFrame> frames;
    std::vector<std::pair<std::string, platform::PixelRect>> rects_set;
    std::map<std::string, int> shows_without_activation;
    // The bar's keyboard hand-over and drag (fake_bar_window.cpp): each call recorded as
    // "label:focusable", "label:unfocusable", "label:drag" or "label:above", with whether it
    // came on the main thread; `native_ids` names the windows' desktop ids; `drag_error`
    // makes the drag fail.
    std::expected<void, std::string> set_window_focusable(const std::string& label, bool focusable) override;
    std::optional<std::uint64_t> native_window_id(const std::string& label) override;
    std::expected<void, std::string> start_window_drag(const std::string& label) override;
    std::expected<void, std::string> keep_above_without_activation(const std::string& label) override;
    struct WindowCall {
        std::string call;
        bool on_main = false;
    };
    std::vector<WindowCall> window_calls() const;
    std::map<std::string, std::uint64_t> native_ids;
    std::optional<std::string> drag_error;

private:
    std::thread::id main_thread_;
    std::filesystem::path root_;
    platform::StateRegistry states_;
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    std::optional<int> quit_status_;
    std::map<std::string, platform::WindowSpec> windows_;
    std::vector<Event> events_;
    std::map<std::string, std::string> tray_tooltips_;
    std::vector<std::string> opened_;
    platform::CommandHandler command_handler_;
    std::vector<Eval> evals_;
    std::vector<Move> moves_;
    std::vector<WindowCall> window_calls_;
};

}  // namespace fakes
