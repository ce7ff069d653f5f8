#pragma once
// The one clipboard lock of the process. Every path that writes the clipboard and then presses
// Ctrl+V holds it from its write (or from saving the user's clipboard) until it is done, so a
// dictation result or a note paste cannot put its own text on the clipboard between a fill's
// write and its Ctrl+V. Never taken on the main thread (it would stall the input jobs the
// holder waits for) and never nested.
#include <optional>
#include <thread>

#include "shell/app.h"

namespace tavo {

// A held lock; released when dropped or by release(). Move-only.
class PasteLock {
public:
    PasteLock(PasteLock&& other) noexcept;
    PasteLock& operator=(PasteLock&& other) noexcept;
    PasteLock(const PasteLock&) = delete;
    PasteLock& operator=(const PasteLock&) = delete;
    ~PasteLock();

    void release();
    bool held() const { return held_; }

private:
    friend std::optional<PasteLock> take_paste_lock(const App& app);
    friend std::optional<PasteLock> try_paste_lock(const App& app);
    PasteLock() : held_(true) {}
    bool held_ = false;
};

// Waits until the lock is free and takes it. None on the main thread, and for a thread that
// holds it already.
std::optional<PasteLock> take_paste_lock(const App& app);

// Takes the lock only when nobody holds it; none otherwise (and on the main thread or when
// this thread holds it).
std::optional<PasteLock> try_paste_lock(const App& app);

// Whether some thread holds the lock now.
bool paste_lock_held();

}  // namespace tavo
