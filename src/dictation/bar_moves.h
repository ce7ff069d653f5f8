#pragma once
// What the bar hears of windows moving: the user's drags of the bar, remembered per monitor
// after a calm spell, and the main window's focus and size, which decide whether the idle bar
// steps aside. Main thread for the events; the delayed steps run on threads of their own.
#include <cstdint>

#include "platform/placed_window.h"
#include "shell/app.h"

namespace tavo {

// The bar's outer frame moved to `frame` (position and size in physical pixels, with its
// monitor's scale). Only drags while moves are tracked count; the program's own placements
// are told apart by place and age.
void on_bar_moved(const App& app, const platform::WindowFrame& frame);
// 500 ms on, saves the bar's position when no later move came.
void save_bar_position_start(const App& app, std::uint64_t generation);
void save_bar_position(const App& app, std::uint64_t generation);

// The main window reported focus (or lost it).
void on_main_window_focused(const App& app, bool focused);
// The main window was resized.
void on_main_window_resized(const App& app);
// The main window went away (hidden by a close request).
void on_main_window_gone(const App& app);

// 250 ms on, runs the follow check when no later main-window change came.
void follow_main_window_start(const App& app);
// Whether the main window is in front, and the bar's answer to it (bar_follow.cpp): a bar
// over a running dictation stays above; the idle ready bar steps aside and comes back.
void follow_main_window(const App& app);

}  // namespace tavo
