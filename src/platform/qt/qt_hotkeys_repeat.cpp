// Xlib's keyboard extension call on Qt's display, kept apart from Qt's headers (declared in
// qt_hotkeys.h).
#include <X11/XKBlib.h>

namespace platform::qt {

void use_detectable_auto_repeat(void* display);

void use_detectable_auto_repeat(void* display) {
    Bool supported = False;
    XkbSetDetectableAutoRepeat(static_cast<Display*>(display), True, &supported);
}

}  // namespace platform::qt
