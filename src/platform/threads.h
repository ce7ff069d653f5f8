#pragma once
// Worker threads with a chosen name and stack size. Threads are detached: the program's
// life-long threads must never be joined at exit.
#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace platform {

// Starts `body` on a detached thread. `name` (at most 15 bytes are kept by the kernel) may be
// empty for an unnamed thread; `stack_size` 0 keeps the system default.
std::expected<void, std::string> spawn_thread(std::string name, std::function<void()> body,
                                              std::size_t stack_size = 0);

// Runs `body` on a new thread with the given stack size and waits for it to end.
// The error text is the system's reason when the thread cannot be created.
std::expected<void, std::string> run_on_thread_and_wait(std::function<void()> body,
                                                         std::size_t stack_size);

}  // namespace platform
