#pragma once
// Reading other applications' windows and the small checks that the fill, the verification
// and EMR Assist repeat while they work.
#include <cstdint>
#include <optional>
#include <vector>

#include "emr/window_class.h"
#include "shell/app.h"

namespace tavo {

// The window's description, or none unless it belongs to a known process, is shown, not
// minimised, on the current desktop, and has a readable rectangle.
std::optional<WindowInfo> read_window_info(const App& app, platform::WindowId hwnd);

// The process of the window in front; none without one or when its process is unknown.
std::optional<std::uint32_t> foreground_process_id(const App& app);
// Whether the window is in front; a dialog transient for it (at any depth) counts as the window.
bool is_foreground_window(const App& app, platform::WindowId hwnd);
// The window's rectangle while it is shown, else none.
std::optional<WindowRect> visible_window_rect(const App& app, platform::WindowId hwnd);
std::optional<WindowRect> window_rect(const App& app, platform::WindowId hwnd);
// Brings the window to the front; answers whether it is in front afterwards.
bool force_foreground(const App& app, platform::WindowId hwnd);
// The processes that own top-level windows, each once, in stacking order; 0 is skipped.
std::vector<std::uint32_t> collect_process_windows(const App& app);

}  // namespace tavo
