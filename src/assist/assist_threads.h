#pragma once
// How EMR Assist starts its threads (the flows loader and the pass thread "emr-assist"), with a
// replaceable starter so that tests can catch a body, run it where they like, or refuse it.
#include <expected>
#include <functional>
#include <string>

namespace tavo {

// Starts `body` on a detached thread named `name` (empty: unnamed); the error is the
// system's reason when no thread could be made.
using AssistThreadStarter =
    std::function<std::expected<void, std::string>(const std::string& name, std::function<void()> body)>;

std::expected<void, std::string> start_assist_thread(const std::string& name, std::function<void()> body);

// Replaces the starter; an empty one restores real threads.
void set_assist_thread_starter(AssistThreadStarter starter);

}  // namespace tavo
