#pragma once
// A value set at most once and then only read, from any thread. A second set keeps the
// first value and drops the new one.
#include <atomic>
#include <mutex>
#include <optional>

namespace platform {

template <class T>
class OnceCell {
public:
    // Returns whether this call set the value.
    bool set(T value) {
        std::lock_guard lock(mutex_);
        if (ready_.load()) return false;
        value_.emplace(std::move(value));
        ready_.store(true);
        return true;
    }
    // Null while unset; once set the value never changes, so the pointer stays valid.
    const T* get() const { return ready_.load() ? &*value_ : nullptr; }

private:
    std::mutex mutex_;
    std::atomic<bool> ready_{false};
    std::optional<T> value_;
};

}  // namespace platform
