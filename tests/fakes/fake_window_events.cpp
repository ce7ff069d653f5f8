#include "fakes/fake_framework.h"

namespace fakes {

void FakeFramework::set_window_event_handler(platform::WindowEventHandler handler) {
    std::lock_guard lock(mutex_);
    window_event_handler = std::move(handler);
}

platform::WindowEventOutcome FakeFramework::play_window_event(const platform::WindowEvent& event) {
    platform::WindowEventHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = window_event_handler;
    }
    auto outcome = handler ? handler(event) : platform::WindowEventOutcome::Proceed;
    if (outcome == platform::WindowEventOutcome::Proceed && event.kind == platform::WindowEvent::Kind::CloseRequested)
        (void)hide_window(event.label);
    return outcome;
}

void FakeFramework::set_launch_startup_id(const std::string& startup_id) {
    std::lock_guard lock(mutex_);
    launch_ids.push_back(startup_id);
}

std::vector<std::string> FakeFramework::launch_startup_ids() const {
    std::lock_guard lock(mutex_);
    return launch_ids;
}

}  // namespace fakes
