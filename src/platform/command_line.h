#pragma once
// This process's own command line as the kernel shows it in /proc/self/cmdline.
#include <cstddef>
#include <expected>
#include <string>
#include <vector>

namespace platform {

// The arguments, the program's path first.
std::expected<std::vector<std::string>, std::string> own_command_line();

// Overwrites the arguments at `indices` (as own_command_line counts them) with NUL bytes where
// the kernel reads the command line from (the argument area of the process's stack), so other
// users no longer see them there. Each blanked argument then reads as a run of empty ones.
std::expected<void, std::string> blank_own_arguments(const std::vector<std::size_t>& indices);

}  // namespace platform
