#pragma once
// Where the program last put a window with move_window, in logical pixels.
#include <QPoint>

#include <optional>
#include <string>

namespace platform::qt {

// Main thread only. Qt's idea of a top-level window's position can lag behind the window
// manager's (a reparenting manager reports 0,0 for a moment after mapping), and a later resize
// would put the window back there; a window the program placed keeps this position instead.
std::optional<QPoint> placed_position(const std::string& label);

}  // namespace platform::qt
