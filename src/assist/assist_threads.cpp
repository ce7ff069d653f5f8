/*
 * Starts a thread through the replacement starter if one is set, otherwise through the platform. A
 * mutex guards the starter, as any thread may start or replace it.
 */
#include "assist/assist_threads.h"

#include <mutex>
#include <utility>

#include "platform/threads.h"

namespace tavo {
namespace {

std::mutex starter_mutex;
AssistThreadStarter& starter() {
    static AssistThreadStarter current;
    return current;
}

}  // namespace

std::expected<void, std::string> start_assist_thread(const std::string& name, std::function<void()> body) {
    AssistThreadStarter chosen;
    {
        std::lock_guard lock(starter_mutex);
        // Copied so the call happens outside the lock; a starter that runs the body at once may
        // then start another thread without deadlock.
        chosen = starter();
    }
    if (chosen) return chosen(name, std::move(body));
    return platform::spawn_thread(name, std::move(body));
}

void set_assist_thread_starter(AssistThreadStarter replacement) {
    std::lock_guard lock(starter_mutex);
    starter() = std::move(replacement);
}

}  // namespace tavo
