#include "fakes/fake_framework.h"

namespace fakes {

FakeFramework::FakeFramework(std::filesystem::path root)
    : main_thread_(std::this_thread::get_id()), root_(std::move(root)) {}

bool FakeFramework::post(std::function<void()> work) {
    if (refuse_posts) return false;
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    return true;
}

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
    if (windows_.contains(spec.label)) return std::unexpected("a window with label `" + spec.label + "` already exists");
    windows_[spec.label] = spec;
    return {};
}

bool FakeFramework::window_exists(const std::string& label) const {
    std::lock_guard lock(mutex_);
    return windows_.contains(label);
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
