#include "emr/choose_watch.h"

#include <mutex>
#include <utility>

#include "emr/emr_state.h"
#include "emr/review_clock.h"
#include "emr/review_window.h"
#include "platform/delays.h"
#include "platform/threads.h"
#include "shell/diag_log.h"
#include "shell/foreground_trigger.h"

namespace tavo {
namespace {

std::mutex hooks_mutex;
ChooseWatchHooks hooks;

ChooseWatchHooks current_hooks() {
    std::lock_guard lock(hooks_mutex);
    return hooks;
}

// Whether this watch may still act: no newer watch began and the card still shows "choosing".
// The view lock is held only to read the phase.
bool still_choosing(const App& app, std::uint64_t generation) {
    auto& emr = state<EmrState>(app);
    if (emr.choose_watch.load() != generation) return false;
    return emr.review.lock()->phase == "choosing";
}

}  // namespace

void set_choose_watch_hooks(ChooseWatchHooks replacement) {
    std::lock_guard lock(hooks_mutex);
    hooks = std::move(replacement);
}

void choose_window_watch(const App& app, std::uint64_t generation, std::optional<platform::WindowId> declined) {
    ReviewClock& clock = review_clock();
    auto start = current_hooks().start;
    if (!start) start = send_to_emr_start;
    const auto deadline = clock.now() + choose_watch_span;
    while (clock.now() < deadline) {
        if (!still_choosing(app, generation)) return;
        bool skip = false;
        if (declined) {
            auto front = app.desk().windows().foreground_window();
            skip = front && *front == *declined;
        }
        if (!skip) {
            ForegroundReport front = foreground_at_trigger(app);
            if (front.usable) {
                SendStart outcome = SendStart::Started;
                // After quitting began nothing acts any more.
                if (!platform::run_unless_stopped([&] { outcome = start(app, true, front.pid); })) return;
                // A run still going ignored the trigger; the clinician's click counts once it ends.
                if (outcome != SendStart::Running) return;
            }
        }
        clock.sleep(choose_watch_poll);
    }
    if (!still_choosing(app, generation)) return;
    (void)platform::run_unless_stopped([&] { ask_emr_window(app); });
}

void start_choose_window_watch(const App& app, std::uint64_t generation, std::optional<platform::WindowId> declined) {
    App copy = app;
    auto body = [copy, generation, declined] { choose_window_watch(copy, generation, declined); };
    if (auto spawn = current_hooks().spawn) {
        spawn(std::move(body));
        return;
    }
    if (auto started = platform::spawn_thread("emr-choose", std::move(body)); !started)
        diag_log("emr: choose watch could not start: " + started.error());
}

}  // namespace tavo
