#pragma once
// Which window Send to EMR and EMR Assist work in.
#include <cstdint>
#include <string>
#include <vector>

#include "emr/window_class.h"
#include "shell/app.h"

namespace tavo {

struct EmrWindowChoice {
    bool found = false;
    WindowRect rect;  // rect, hwnd and pid are set when found
    platform::WindowId hwnd = 0;
    std::uint32_t pid = 0;
    std::string description;  // for the log, in every case
};

// The first usable window (top of the stacking order first) of the trigger's process, when it
// is known, else of the last foreign process that was in front; this program's own process is
// never a candidate.
EmrWindowChoice choose_emr_window(const App& app, bool trigger_known, std::uint32_t trigger_pid,
                                  std::uint32_t own_pid);

// The choice among already read windows, top of the stacking order first.
EmrWindowChoice choose_among(const std::vector<WindowInfo>& windows, bool trigger_known, std::uint32_t trigger_pid,
                             std::uint32_t last_foreign, std::uint32_t own_pid);

}  // namespace tavo
