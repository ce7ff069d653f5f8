#pragma once
// A value grouped with the mutex that guards it. Shared records hold each mutable part in
// one of these, so the only ways in are a short-lived guard or a whole copy: lock, copy out
// or write, unlock, and work on the copy outside the lock.
#include <concepts>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

template <class T>
class Locked {
public:
    // Exclusive access for as long as the guard lives; keep it to a few statements and never
    // hold it across a wait, a request, a window operation or another record's lock.
    class Guard {
    public:
        T& operator*() const { return *value_; }
        T* operator->() const { return value_; }

    private:
        friend class Locked;
        Guard(std::mutex& mutex, T& value) : lock_(mutex), value_(&value) {}
        Guard(std::unique_lock<std::mutex> lock, T& value) : lock_(std::move(lock)), value_(&value) {}
        std::unique_lock<std::mutex> lock_;
        T* value_;
    };

    Locked()
        requires std::default_initializable<T>
    = default;
    explicit Locked(T initial) : value_(std::move(initial)) {}

    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    Guard lock() { return Guard(mutex_, value_); }

    // The same, only when no one holds the value at this moment; none otherwise.
    std::optional<Guard> try_lock() {
        std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) return std::nullopt;
        return Guard(std::move(lock), value_);
    }

    // A copy of the value as it is now.
    T get() const
        requires std::copy_constructible<T>
    {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

    // Stores `value` and hands back what was there before.
    T exchange(T value) {
        std::lock_guard lock(mutex_);
        return std::exchange(value_, std::move(value));
    }

    // Takes the value out, leaving the empty value of T (none, an empty map, ...).
    T take()
        requires std::default_initializable<T>
    {
        return exchange(T{});
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace platform
