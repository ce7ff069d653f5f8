#include "platform/injected_keys.h"

#include <algorithm>

namespace platform {

void InjectedKeys::expect(std::uint8_t keycode, bool down, Time now) {
    std::lock_guard lock(mutex_);
    forget_old(now);
    waiting_.push_back({keycode, down, now});
}

bool InjectedKeys::take(std::uint8_t keycode, bool down, bool simulated, Time now) {
    std::lock_guard lock(mutex_);
    forget_old(now);
    if (!simulated) return false;
    auto it = std::ranges::find_if(waiting_, [&](const Expected& e) { return e.keycode == keycode && e.down == down; });
    if (it == waiting_.end()) return false;
    waiting_.erase(it);
    return true;
}

void InjectedKeys::forget_old(Time now) {
    while (!waiting_.empty() && now - waiting_.front().at > wait_limit) waiting_.pop_front();
}

InjectedKeys& injected_keys() {
    static InjectedKeys keys;
    return keys;
}

}  // namespace platform
