#pragma once
// Process-wide state of the dictation key hook that other parts read.
#include <atomic>

namespace tavo {

// The hook is installed and its message loop runs.
std::atomic<bool>& hook_running();

}  // namespace tavo
