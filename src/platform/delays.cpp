#include "platform/delays.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

#include "platform/threads.h"

namespace platform {
namespace {

using std::chrono::milliseconds;

struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false;
    bool manual = false;
    milliseconds manual_now{0};
    std::multiset<milliseconds> manual_due;  // delays of the manual clock not yet begun
    int running = 0;                         // bodies in progress
    int waiting = 0;                         // delay threads not yet past their wait
};

// Shared by every delay thread, so the gate outlives whichever of them ends last.
std::shared_ptr<Gate> gate() {
    static auto* shared = new std::shared_ptr<Gate>(std::make_shared<Gate>());
    return *shared;
}

thread_local int bodies_on_this_thread = 0;

void run_counted(Gate& g, std::unique_lock<std::mutex>& lock, const std::function<void()>& body) {
    ++g.running;
    lock.unlock();
    ++bodies_on_this_thread;
    body();
    --bodies_on_this_thread;
    lock.lock();
    --g.running;
    g.changed.notify_all();
}

}  // namespace

bool run_after(milliseconds delay, std::function<void()> body, std::string thread_name) {
    auto g = gate();
    bool manual = false;
    milliseconds due{};
    auto deadline = std::chrono::steady_clock::now() + delay;
    {
        std::lock_guard lock(g->mutex);
        if (g->stopped) return false;
        ++g->waiting;
        manual = g->manual;
        if (manual) {
            due = g->manual_now + delay;
            g->manual_due.insert(due);
        }
    }
    auto started = spawn_thread(std::move(thread_name), [g, manual, due, deadline, body = std::move(body)] {
        std::unique_lock lock(g->mutex);
        if (manual) {
            g->changed.wait(lock, [&] { return g->stopped || g->manual_now >= due; });
            g->manual_due.erase(g->manual_due.find(due));
        } else {
            g->changed.wait_until(lock, deadline, [&] { return g->stopped; });
        }
        --g->waiting;
        if (g->stopped) {
            g->changed.notify_all();
            return;
        }
        run_counted(*g, lock, body);
    });
    if (!started) {
        std::lock_guard lock(g->mutex);
        --g->waiting;
        if (manual) g->manual_due.erase(g->manual_due.find(due));
    }
    return started.has_value();
}

bool run_unless_stopped(const std::function<void()>& body) {
    auto g = gate();
    std::unique_lock lock(g->mutex);
    if (g->stopped) return false;
    run_counted(*g, lock, body);
    return true;
}

void stop_delays() {
    auto g = gate();
    std::unique_lock lock(g->mutex);
    g->stopped = true;
    g->changed.notify_all();
    // Waiting threads leave at once; once they have, no body of this run can start later.
    g->changed.wait(lock, [&] { return g->running <= bodies_on_this_thread && g->waiting == 0; });
}

void use_manual_delay_clock() {
    auto g = gate();
    std::lock_guard lock(g->mutex);
    g->manual = true;
    // Each test's program starts with delays running again, whatever the last one stopped.
    g->stopped = false;
}

void advance_delays(milliseconds by, const std::function<void()>& pump) {
    auto g = gate();
    std::unique_lock lock(g->mutex);
    const milliseconds target = g->manual_now + by;
    auto settled = [&] {
        bool due_left = !g->manual_due.empty() && *g->manual_due.begin() <= g->manual_now;
        return !due_left && g->running == 0;
    };
    // Like a real clock, the time passes each due point in turn: what comes due earlier has
    // run (and may have started delays of its own) before the next one wakes.
    for (;;) {
        bool more = !g->manual_due.empty() && *g->manual_due.begin() <= target;
        g->manual_now = more ? std::max(g->manual_now, *g->manual_due.begin()) : target;
        g->changed.notify_all();
        while (!settled()) {
            if (!pump) {
                g->changed.wait(lock, settled);
                break;
            }
            if (g->changed.wait_for(lock, milliseconds(1), settled)) break;
            lock.unlock();
            pump();
            lock.lock();
        }
        if (!more) return;
    }
}

}  // namespace platform
