#pragma once
#include <string>

#include "shell/app.h"

namespace tavo {

// Sets the status text; with `auto_clear` it is cleared after 4 s unless another came in between.
void set_status(const App& app, const std::string& text, bool auto_clear);

}  // namespace tavo
