#pragma once
// Runs a program with an argument list (never through a shell) and waits for it.
#include <expected>
#include <string>
#include <vector>

namespace platform {

// `argv[0]` is looked up in PATH; the program's output is discarded. Success is exit status 0.
std::expected<void, std::string> run_program(const std::vector<std::string>& argv);

}  // namespace platform
