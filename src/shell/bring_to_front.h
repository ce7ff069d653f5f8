#pragma once
#include <chrono>
#include <string>

#include "shell/app.h"

namespace tavo {

// How long a worker waits for the main thread to carry out a window operation.
inline constexpr std::chrono::milliseconds window_op_deadline{10000};

// Restores the window when it is minimised, shows it and gives it the focus, in this order,
// on the main thread; each step's error is ignored. Any thread.
void bring_to_front(const App& app, const std::string& label);

}  // namespace tavo
