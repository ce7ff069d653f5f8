#pragma once
// Starting another program detached from this one (its own session, standard input on
// /dev/null; its output goes where ours goes) with an argument list, never through a
// shell, and ending it again.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The environment is this process's, without the window manager's start-up id of our own
// launch. The error says why the program could not be started.
std::expected<pid_t, std::string> start_detached(const std::filesystem::path& program,
                                                 const std::vector<std::string>& arguments);

// Asks `pid` to end, then kills it when it has not ended within a grace period, and reaps it.
void end_process(pid_t pid);

}  // namespace platform
