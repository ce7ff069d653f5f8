#include "platform/threads.h"

#include <pthread.h>

#include <cstring>
#include <memory>

namespace platform {
namespace {

struct Start {
    std::string name;
    std::function<void()> body;
};

void* thread_entry(void* arg) {
    std::unique_ptr<Start> start(static_cast<Start*>(arg));
    // Named here too: the body may look at its own name before the creator has set it.
    if (!start->name.empty()) pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
    start->body();
    return nullptr;
}

std::expected<pthread_t, std::string> create(std::string name, std::function<void()> body,
                                             std::size_t stack_size) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stack_size > 0) {
        if (int rc = pthread_attr_setstacksize(&attr, stack_size); rc != 0) {
            pthread_attr_destroy(&attr);
            return std::unexpected(std::string(std::strerror(rc)));
        }
    }
    auto* start = new Start{name, std::move(body)};
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, thread_entry, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete start;
        return std::unexpected(std::string(std::strerror(rc)));
    }
    // Named by the creator, so the name is in place before anyone can look for the thread.
    if (!name.empty()) pthread_setname_np(thread, name.substr(0, 15).c_str());
    return thread;
}

}  // namespace

std::expected<void, std::string> spawn_thread(std::string name, std::function<void()> body,
                                              std::size_t stack_size) {
    auto thread = create(std::move(name), std::move(body), stack_size);
    if (!thread) return std::unexpected(thread.error());
    pthread_detach(*thread);
    return {};
}

std::expected<void, std::string> run_on_thread_and_wait(std::function<void()> body,
                                                         std::size_t stack_size) {
    auto thread = create({}, std::move(body), stack_size);
    if (!thread) return std::unexpected(thread.error());
    pthread_join(*thread, nullptr);
    return {};
}

}  // namespace platform
