#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/framework.h"

namespace platform {
namespace {

// Shared between the waiter and the posted closure; outlives whichever ends first.
struct Rendezvous {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool started = false;
    bool abandoned = false;
    bool done = false;
};

}  // namespace

bool run_on_main_and_wait(Framework& fw, std::chrono::milliseconds deadline,
                          std::function<void()> work) {
    if (fw.is_main_thread()) {
        work();
        return true;
    }
    auto meet = std::make_shared<Rendezvous>();
    bool posted = fw.post([meet, work = std::move(work)] {
        {
            std::lock_guard lock(meet->mutex);
            if (meet->abandoned) return;
            meet->started = true;
        }
        work();
        std::lock_guard lock(meet->mutex);
        meet->done = true;
        meet->done_cv.notify_all();
    });
    if (!posted) return false;
    std::unique_lock lock(meet->mutex);
    if (meet->done_cv.wait_for(lock, deadline, [&] { return meet->done; })) return true;
    if (!meet->started) {
        meet->abandoned = true;
        return false;
    }
    // Already running on the main thread: it cannot be called back, so see it through.
    meet->done_cv.wait(lock, [&] { return meet->done; });
    return true;
}

}  // namespace platform
