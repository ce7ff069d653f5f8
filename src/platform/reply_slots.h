#pragma once
// One-shot channels and the table of reply slots built on them. A worker thread files a slot
// under a request id and blocks on it with a deadline; another thread (usually the main
// thread, answering a page event) delivers by id without ever blocking. Once the waiter has
// given up, a delivery finds nobody and is dropped, so a late answer never acts.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace platform {

// Why a wait ended without a value.
enum class OneShotEnd : std::uint8_t {
    TimedOut,  // the deadline passed
    Closed,    // the sending end was dropped without sending
};

namespace detail {

template <class T>
struct OneShotCore {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<T> value;
    bool sender_gone = false;
    bool receiver_gone = false;
};

}  // namespace detail

template <class T>
class OneShotReceiver;
template <class T>
class ReplySlots;

// The sending end. Dropping it unsent closes the channel, which wakes the receiver at once.
template <class T>
class OneShotSender {
public:
    OneShotSender() = default;
    OneShotSender(OneShotSender&&) noexcept = default;
    OneShotSender& operator=(OneShotSender&& other) noexcept {
        if (this != &other) {
            close();
            core_ = std::move(other.core_);
        }
        return *this;
    }
    OneShotSender(const OneShotSender&) = delete;
    OneShotSender& operator=(const OneShotSender&) = delete;
    ~OneShotSender() { close(); }

    // Hands `value` to the receiver; never blocks. False when the receiver has given up or is
    // gone, or this end was used already: the value is then dropped.
    bool send(T value) {
        auto core = std::move(core_);
        if (!core) return false;
        {
            std::lock_guard lock(core->mutex);
            core->sender_gone = true;
            if (core->receiver_gone) return false;
            core->value.emplace(std::move(value));
        }
        core->ready.notify_all();
        return true;
    }

    explicit operator bool() const { return core_ != nullptr; }

private:
    template <class U>
    friend std::pair<OneShotSender<U>, OneShotReceiver<U>> make_one_shot();
    friend class ReplySlots<T>;

    explicit OneShotSender(std::shared_ptr<detail::OneShotCore<T>> core) : core_(std::move(core)) {}

    void close() {
        auto core = std::move(core_);
        if (!core) return;
        {
            std::lock_guard lock(core->mutex);
            core->sender_gone = true;
        }
        core->ready.notify_all();
    }

    std::shared_ptr<detail::OneShotCore<T>> core_;
};

// The receiving end; it waits once. When the wait ends without a value (or the end is
// dropped), the channel is closed for good and a later send reports false.
template <class T>
class OneShotReceiver {
public:
    OneShotReceiver() = default;
    OneShotReceiver(OneShotReceiver&&) noexcept = default;
    OneShotReceiver& operator=(OneShotReceiver&& other) noexcept {
        if (this != &other) {
            close();
            core_ = std::move(other.core_);
        }
        return *this;
    }
    OneShotReceiver(const OneShotReceiver&) = delete;
    OneShotReceiver& operator=(const OneShotReceiver&) = delete;
    ~OneShotReceiver() { close(); }

    std::expected<T, OneShotEnd> wait_until(std::chrono::steady_clock::time_point deadline) {
        return wait_impl(deadline);
    }

    // A timeout whose deadline cannot be represented waits without one; a negative one only
    // takes a value that is already there.
    template <class Rep, class Period>
    std::expected<T, OneShotEnd> wait_for(std::chrono::duration<Rep, Period> timeout) {
        using Clock = std::chrono::steady_clock;
        const auto now = Clock::now();
        const auto room = std::chrono::duration_cast<std::chrono::duration<double>>(Clock::time_point::max() - now);
        const auto asked = std::chrono::duration_cast<std::chrono::duration<double>>(timeout);
        if (asked >= room) return wait_impl(std::nullopt);
        if (asked.count() <= 0) return wait_impl(now);
        return wait_impl(now + std::chrono::duration_cast<Clock::duration>(timeout));
    }

    std::expected<T, OneShotEnd> wait() { return wait_impl(std::nullopt); }

private:
    template <class U>
    friend std::pair<OneShotSender<U>, OneShotReceiver<U>> make_one_shot();
    friend class ReplySlots<T>;

    explicit OneShotReceiver(std::shared_ptr<detail::OneShotCore<T>> core) : core_(std::move(core)) {}

    std::expected<T, OneShotEnd> wait_impl(std::optional<std::chrono::steady_clock::time_point> deadline) {
        auto core = std::move(core_);
        if (!core) return std::unexpected(OneShotEnd::Closed);
        std::unique_lock lock(core->mutex);
        auto settled = [&] { return core->value.has_value() || core->sender_gone; };
        if (deadline) {
            core->ready.wait_until(lock, *deadline, settled);
        } else {
            core->ready.wait(lock, settled);
        }
        core->receiver_gone = true;
        if (core->value) return std::move(*core->value);
        return std::unexpected(core->sender_gone ? OneShotEnd::Closed : OneShotEnd::TimedOut);
    }

    void close() {
        auto core = std::move(core_);
        if (!core) return;
        std::lock_guard lock(core->mutex);
        core->receiver_gone = true;
    }

    std::shared_ptr<detail::OneShotCore<T>> core_;
};

template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> make_one_shot() {
    auto core = std::make_shared<detail::OneShotCore<T>>();
    return {OneShotSender<T>(core), OneShotReceiver<T>(core)};
}

// Reply slots by request id. The table is locked only to file, take or remove one entry,
// never across a wait or a delivery.
template <class T>
class ReplySlots {
public:
    // The waiting side of one filed slot. Its wait removes the slot when it ends, and so does
    // dropping it unused (a request that could not be sent), so no entry outlives its waiter.
    class Waiter {
    public:
        Waiter(Waiter&& other) noexcept
            : slots_(std::exchange(other.slots_, nullptr)), id_(other.id_), receiver_(std::move(other.receiver_)) {}
        Waiter& operator=(Waiter&&) = delete;
        Waiter(const Waiter&) = delete;
        Waiter& operator=(const Waiter&) = delete;
        ~Waiter() { release(); }

        std::uint64_t id() const { return id_; }

        template <class Rep, class Period>
        std::expected<T, OneShotEnd> wait_for(std::chrono::duration<Rep, Period> timeout) {
            auto result = receiver_.wait_for(timeout);
            release();
            return result;
        }

        std::expected<T, OneShotEnd> wait_until(std::chrono::steady_clock::time_point deadline) {
            auto result = receiver_.wait_until(deadline);
            release();
            return result;
        }

    private:
        friend class ReplySlots;
        Waiter(ReplySlots& slots, std::uint64_t id, std::shared_ptr<detail::OneShotCore<T>> core,
               OneShotReceiver<T> receiver)
            : slots_(&slots), id_(id), core_(std::move(core)), receiver_(std::move(receiver)) {}

        void release() {
            if (auto* slots = std::exchange(slots_, nullptr)) slots->remove_if_same(id_, core_.get());
            core_.reset();
            receiver_ = OneShotReceiver<T>();
        }

        ReplySlots* slots_;
        std::uint64_t id_;
        std::shared_ptr<detail::OneShotCore<T>> core_;
        OneShotReceiver<T> receiver_;
    };

    ReplySlots() = default;
    ReplySlots(const ReplySlots&) = delete;
    ReplySlots& operator=(const ReplySlots&) = delete;

    // Files a fresh slot under `id`. An older slot under the same id is dropped, which ends its
    // waiter's wait as closed.
    Waiter file(std::uint64_t id) {
        auto [sender, receiver] = make_one_shot<T>();
        auto core = sender.core_;
        OneShotSender<T> older;
        {
            std::lock_guard lock(mutex_);
            auto& entry = slots_[id];
            older = std::exchange(entry, std::move(sender));
        }
        return Waiter(*this, id, std::move(core), std::move(receiver));
    }

    // Takes the slot under `id` out and hands it `value`. False when nobody waits under that
    // id: never filed, answered already, or its waiter gave up (the value is dropped).
    bool deliver(std::uint64_t id, T value) {
        OneShotSender<T> sender;
        {
            std::lock_guard lock(mutex_);
            auto it = slots_.find(id);
            if (it == slots_.end()) return false;
            sender = std::move(it->second);
            slots_.erase(it);
        }
        return sender.send(std::move(value));
    }

    // Whether a slot is filed under `id`.
    bool contains(std::uint64_t id) const {
        std::lock_guard lock(mutex_);
        return slots_.contains(id);
    }

private:
    void remove_if_same(std::uint64_t id, const detail::OneShotCore<T>* core) {
        OneShotSender<T> dropped;
        std::lock_guard lock(mutex_);
        auto it = slots_.find(id);
        if (it == slots_.end() || it->second.core_.get() != core) return;
        dropped = std::move(it->second);
        slots_.erase(it);
    }

    mutable std::mutex mutex_;
    std::unordered_map<std::uint64_t, OneShotSender<T>> slots_;
};

}  // namespace platform
