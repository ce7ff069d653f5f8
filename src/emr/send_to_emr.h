#pragma once
#include <cstdint>

#include "shell/app.h"

namespace tavo {

// What a trigger came to: a run started, a run was already going (the trigger is ignored),
// Send to EMR is turned off in the settings, or the run's thread could not start (the status
// says Send to EMR stopped).
enum class SendStart : std::uint8_t { Started, Running, Off, Failed };

// Starts one Send to EMR run for the window that was in front at the trigger; returns at once.
// Off sets the status "Turn on Send to EMR (beta) in Settings".
SendStart send_to_emr_start(const App& app, bool usable_window_in_front, std::uint32_t pid);

}  // namespace tavo
