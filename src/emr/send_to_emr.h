#pragma once
#include <cstdint>

#include "shell/app.h"

namespace tavo {

// Starts one Send to EMR run for the window that was in front at the trigger; returns at once.
void send_to_emr_start(const App& app, bool usable_window_in_front, std::uint32_t pid);

}  // namespace tavo
