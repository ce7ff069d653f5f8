/*
 * Keeps windows, events and posted work in memory so that a test can drive the framework step by
 * step. Work passed to post() waits in a queue until run_posted() or run_event_loop() runs it on
 * the calling thread; other calls record what they were asked, and the getters return copies of
 * those records. One mutex guards this state. It is not recursive, so posted work, the command
 * handler and the emit observer are called after it is released and may call back into the fake.
 */
#include "fakes/fake_framework.h"

namespace fakes {

FakeFramework::FakeFramework(std::filesystem::path root)
    : main_thread_(std::this_thread::get_id()), root_(std::move(root)) {}

bool FakeFramework::post(std::function<void()> work) {
    // Refused work is dropped, not kept for later.
    if (refuse_posts) return false;
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    return true;
}

// Work posted by running work is run in the same pass and counted: one item that posts two more
// gives 3. Work that always posts itself again would keep this from returning.
std::size_t FakeFramework::run_posted() {
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return ran;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
        ++ran;
    }
}

std::size_t FakeFramework::posted_count() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

int FakeFramework::run_event_loop() {
    for (;;) {
        run_posted();
        std::lock_guard lock(mutex_);
        // Checked only after the queue has been drained, so work behind the one that called quit()
        // still runs. The status is not cleared: a later call drains the queue and returns it
        // again.
        if (quit_status_) return *quit_status_;
        if (queue_.empty()) return -1;  // nothing left that could ever quit
    }
}

void FakeFramework::quit(int status) {
    std::lock_guard lock(mutex_);
    quit_status_ = status;
}

std::expected<void, std::string> FakeFramework::create_window(const platform::WindowSpec& spec) {
    std::lock_guard lock(mutex_);
    // The window already there keeps its recorded spec.
    if (windows_.contains(spec.label)) return std::unexpected("a window with label `" + spec.label + "` already exists");
    windows_[spec.label] = spec;
    return {};
}

bool FakeFramework::window_exists(const std::string& label) const {
    std::lock_guard lock(mutex_);
    return windows_.contains(label);
}

std::expected<bool, std::string> FakeFramework::window_visible(const std::string& label) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    // A forced failure gives the same message as an unknown label.
    if (fail_visibility || it == windows_.end()) return std::unexpected("no window `" + label + "`");
    return it->second.visible;
}

std::expected<void, std::string> FakeFramework::hide_window(const std::string& label) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::unexpected("no window `" + label + "`");
    it->second.visible = false;
    return {};
}

std::map<std::string, platform::WindowSpec> FakeFramework::windows() const {
    std::lock_guard lock(mutex_);
    return windows_;
}

std::expected<std::filesystem::path, std::string> FakeFramework::config_dir() const {
    if (fail_config_dir) return std::unexpected("no configuration folder");
    return root_ / "config";
}

std::expected<std::filesystem::path, std::string> FakeFramework::log_dir() const { return root_ / "logs"; }

}  // namespace fakes

namespace fakes {

void FakeFramework::emit_to_all(const std::string& event, const std::string& payload_json) {
    std::lock_guard lock(mutex_);
    // Goes through the windows in label order; with no windows nothing is recorded. `on_emit` is
    // not called for these.
    for (const auto& [label, spec] : windows_) events_.push_back({label, event, payload_json});
}

std::vector<FakeFramework::Event> FakeFramework::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::expected<void, std::string> FakeFramework::set_tray_tooltip(const std::string& icon_id, const std::string& text) {
    std::lock_guard lock(mutex_);
    // A call from another thread is counted but still takes effect.
    if (!is_main_thread()) ++tray_calls_off_main;
    tray_tooltips_[icon_id] = text;
    return {};
}

std::map<std::string, std::string> FakeFramework::tray_tooltips() const {
    std::lock_guard lock(mutex_);
    return tray_tooltips_;
}

std::expected<void, std::string> FakeFramework::open_with_system(const std::string& target) {
    std::lock_guard lock(mutex_);
    // Recorded before the scripted error is looked at, so failed attempts show up in opened() too.
    opened_.push_back(target);
    if (opener_error) return std::unexpected(*opener_error);
    return {};
}

std::vector<std::string> FakeFramework::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

}  // namespace fakes

namespace fakes {

std::expected<void, std::string> FakeFramework::set_window_size(const std::string& label, double width,
                                                                double height) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::unexpected("no window `" + label + "`");
    it->second.width = width;
    it->second.height = height;
    return {};
}

}  // namespace fakes

namespace fakes {

void FakeFramework::set_command_handler(platform::CommandHandler handler) {
    std::lock_guard lock(mutex_);
    command_handler_ = std::move(handler);
}

void FakeFramework::emit_to(const std::string& label, const std::string& event, const std::string& payload_json) {
    std::function<void(const Event&)> observer;
    {
        std::lock_guard lock(mutex_);
        // An event for an unknown window vanishes without a record or a call to the observer.
        if (!windows_.contains(label)) return;
        events_.push_back({label, event, payload_json});
        // Copied under the lock and called after it, so the observer can read events() or emit
        // again without blocking on the mutex.
        observer = on_emit;
    }
    if (observer) observer({label, event, payload_json});
}

std::vector<platform::Monitor> FakeFramework::monitors() {
    std::lock_guard lock(mutex_);
    return monitor_list;
}

std::expected<void, std::string> FakeFramework::move_window(const std::string& label, std::int32_t x, std::int32_t y) {
    std::lock_guard lock(mutex_);
    if (!windows_.contains(label)) return std::unexpected("no window `" + label + "`");
    // Only the request is recorded; the window's spec is untouched and the position is not checked
    // against the monitors.
    moves_.push_back({label, x, y, is_main_thread()});
    return {};
}

std::vector<FakeFramework::Move> FakeFramework::moves() const {
    std::lock_guard lock(mutex_);
    return moves_;
}

platform::CommandReply FakeFramework::play_call(const platform::CommandCall& call) {
    platform::CommandHandler handler;
    {
        std::lock_guard lock(mutex_);
        // Calling a copy lets the handler use the framework, or even install another handler,
        // while it runs.
        handler = command_handler_;
    }
    if (!handler) return platform::CommandReply::failure("Command " + call.command + " not found");
    return handler(call);
}

}  // namespace fakes

namespace fakes {

bool FakeFramework::remove_window(const std::string& label) {
    std::lock_guard lock(mutex_);
    // Events and moves already recorded for the window stay.
    return windows_.erase(label) > 0;
}

}  // namespace fakes
