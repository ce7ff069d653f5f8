#pragma once
#include <expected>
#include <string>

#include "shell/app.h"

namespace tavo {

// Sets a window's logical inner size; main thread only.
std::expected<void, std::string> window_set_size(const App& app, const std::string& label, double width,
                                                 double height);

}  // namespace tavo
