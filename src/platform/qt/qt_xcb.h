#pragma once
// Qt's own X connection and the few requests the window attributes need on it. Requests
// on Qt's connection stay in order with Qt's own (a property set before Qt maps a window is
// there when the window manager looks).
#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace platform::qt {

// Null when the application does not run on X11.
xcb_connection_t* qt_xcb_connection();

// The atom of `name`, interned once per name; XCB_ATOM_NONE when the server gives none.
xcb_atom_t qt_xcb_atom(const char* name);

// The 32-bit items of a window property; empty when it is missing or of another format.
std::vector<std::uint32_t> read_property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
void write_property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                      const std::vector<std::uint32_t>& items);

// The root window of the screen `window` is on; XCB_WINDOW_NONE when it cannot be read.
xcb_window_t root_of(xcb_window_t window);

}  // namespace platform::qt
