#pragma once
// What a window spec asks of a local-page window on X11: title, sizes and the window
// manager's attributes (frameless, fixed size, above, every desktop, no taskbar or pager,
// never focused), kept across hide and show.
#include <QWebEngineView>

#include "platform/framework.h"

namespace platform::qt {

// Title, sizes and window flags of a new window, before its page is set.
void prepare_window(QWebEngineView& view, const WindowSpec& spec);

// Once the page is set: makes the native window now, so a window built hidden already has
// its X window and properties, then centres and shows it as its WindowSpec asks.
void realize_window(QWebEngineView& view, const WindowSpec& spec);

// Whether a compositing manager owns _NET_WM_CM_S<screen> of the default screen.
bool compositor_running();

}  // namespace platform::qt
