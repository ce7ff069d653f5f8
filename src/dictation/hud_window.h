#pragma once
// The dictation bar window `ptt-hud`: built hidden at start-up, shown without taking the
// focus, placed per monitor in physical pixels. Callable from any thread: window work is
// carried to the main thread and waited for. Without a bar window every step does nothing.
#include <optional>
#include <string_view>

#include "platform/framework.h"
#include "shell/app.h"

namespace tavo {

inline constexpr std::string_view bar_label = "ptt-hud";

// Label, page, title, inner size and attributes of the bar window.
platform::WindowSpec bar_window_spec();

// The body of the start-up thread that builds the bar; logs the outcome.
void build_ptt_hud_thread(const App& app);
void build_ptt_hud(const App& app);

// Places the bar for `content_height` (logical) on the monitor under the pointer, or else the
// bar's own monitor; nothing when neither is known. Without a height, the current bar height.
void place_bar(const App& app, std::optional<double> content_height = std::nullopt);
// Size, menu side and position from the stored anchor at `scale`.
void apply_bar_geometry(const App& app, double content_height, double scale);
// Sends `ptt-menu-side` ("above" or "below") to the bar.
void emit_ptt_menu_side(const App& app, bool below);

// Shows the bar without activating it.
void show_bar_noactivate(const App& app);
// Hides the bar window.
void hide_bar_window(const App& app);

}  // namespace tavo
