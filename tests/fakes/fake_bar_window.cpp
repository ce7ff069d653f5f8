#include "fakes/fake_framework.h"

namespace fakes {

std::expected<void, std::string> FakeFramework::set_window_focusable(const std::string& label, bool focusable) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::unexpected("no window `" + label + "`");
    it->second.focusable = focusable;
    window_calls_.push_back({label + (focusable ? ":focusable" : ":unfocusable"), is_main_thread()});
    return {};
}

std::optional<std::uint64_t> FakeFramework::native_window_id(const std::string& label) {
    std::lock_guard lock(mutex_);
    if (!windows_.contains(label)) return std::nullopt;
    auto it = native_ids.find(label);
    if (it == native_ids.end()) return std::nullopt;
    return it->second;
}

std::expected<void, std::string> FakeFramework::start_window_drag(const std::string& label) {
    std::lock_guard lock(mutex_);
    if (!windows_.contains(label)) return std::unexpected("no window `" + label + "`");
    window_calls_.push_back({label + ":drag", is_main_thread()});
    if (drag_error) return std::unexpected(*drag_error);
    return {};
}

std::expected<void, std::string> FakeFramework::keep_above_without_activation(const std::string& label) {
    std::lock_guard lock(mutex_);
    if (!windows_.contains(label)) return std::unexpected("no window `" + label + "`");
    window_calls_.push_back({label + ":above", is_main_thread()});
    return {};
}

std::vector<FakeFramework::WindowCall> FakeFramework::window_calls() const {
    std::lock_guard lock(mutex_);
    return window_calls_;
}

}  // namespace fakes
