#pragma once
// The status line: the program's one channel for short notices. A status is stored in
// AppState, logged, shown in the tray tooltip and sent to every window as `tavo-status`.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "shell/app.h"

namespace tavo {

inline constexpr std::chrono::milliseconds status_clear_delay{4000};

// Sets the status text; with `auto_clear` a non-empty text is cleared after 4 s unless
// another status came in between. Any thread; never fails.
void set_status(const App& app, const std::string& text, bool auto_clear);

// The auto-clear after its delay: clears the status when it is still the one of `generation`.
void clear_status_later(const App& app, std::uint64_t generation);

// "TAVO Desktop: {}" with the status, or while there is none with the hotkey notice's short
// title, else "TAVO Desktop".
std::string status_tooltip(const std::string& text, const std::optional<std::string>& notice_short_title);

}  // namespace tavo
