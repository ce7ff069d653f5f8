#pragma once
// Which foreign application was last in front, kept current by the foreground-change hook.
#include <atomic>
#include <cstdint>

#include "shell/app.h"

namespace tavo {

// The process of the last usable window of another program that came to the front; 0 until
// one did. Written by swapping, read with a plain load; never reset.
std::atomic<std::uint32_t>& last_foreign_foreground();

// Installs the foreground-change hook; once, on the main thread, at start-up. False when the
// desktop cannot report foreground changes.
bool foreground_hook(const App& app);

// The hook's body, on the main thread: remembers the window's process when the window is
// usable and belongs to another program.
void foreground_hook_callback(const App& app, platform::WindowId window);

}  // namespace tavo
