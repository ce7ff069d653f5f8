/*
 * Keeps one process-wide lock as a flag and an owner behind a mutex. The mutex is held only while
 * these are read or changed, so a PasteLock can be moved and even released on another thread,
 * which a locked std::mutex would not allow. Taking sets the flag; release clears it and wakes the
 * waiters.
 */
#include "emr/paste_lock.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace tavo {
namespace {

struct LockState {
    std::mutex mutex;
    std::condition_variable freed;
    bool taken = false;
    std::thread::id owner;
};

LockState& lock_state() {
    static LockState state;
    return state;
}

// Refused where taking it would stall input jobs or deadlock the caller.
bool refused_here(const App& app) {
    // fw() is asked only when a framework is set.
    if (app.framework && app.fw().is_main_thread()) return true;
    auto& s = lock_state();
    std::lock_guard guard(s.mutex);
    return s.taken && s.owner == std::this_thread::get_id();
}

}  // namespace

PasteLock::PasteLock(PasteLock&& other) noexcept : held_(other.held_) { other.held_ = false; }

PasteLock& PasteLock::operator=(PasteLock&& other) noexcept {
    if (this != &other) {
        // A lock held here is freed first; overwriting held_ alone would leave the flag taken for
        // good.
        release();
        held_ = other.held_;
        other.held_ = false;
    }
    return *this;
}

PasteLock::~PasteLock() { release(); }

void PasteLock::release() {
    if (!held_) return;
    // Cleared first, so a release() followed by the destructor frees the lock once and cannot free
    // it under its next holder.
    held_ = false;
    auto& s = lock_state();
    {
        std::lock_guard guard(s.mutex);
        s.taken = false;
        s.owner = {};
    }
    s.freed.notify_all();
}

std::optional<PasteLock> take_paste_lock(const App& app) {
    if (refused_here(app)) return std::nullopt;
    auto& s = lock_state();
    std::unique_lock guard(s.mutex);
    s.freed.wait(guard, [&] { return !s.taken; });
    s.taken = true;
    s.owner = std::this_thread::get_id();
    return PasteLock();
}

std::optional<PasteLock> try_paste_lock(const App& app) {
    if (refused_here(app)) return std::nullopt;
    auto& s = lock_state();
    std::lock_guard guard(s.mutex);
    if (s.taken) return std::nullopt;
    s.taken = true;
    s.owner = std::this_thread::get_id();
    return PasteLock();
}

bool paste_lock_held() {
    auto& s = lock_state();
    // The answer can be out of date as soon as it is returned; to act on a free lock, use
    // try_paste_lock.
    std::lock_guard guard(s.mutex);
    return s.taken;
}

}  // namespace tavo
