/*
 * Talks to the X server over the connection Qt already holds, so nothing here opens or closes one.
 * Each helper starts from qt_xcb_connection() and, without X11 or an application object, gives
 * back an empty or none value, or writes nothing. Queries wait for the server's reply, and a
 * failed one yields that same empty value.
 */
#include "platform/qt/qt_xcb.h"

#include <QGuiApplication>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace platform::qt {
namespace {

// xcb allocates replies with malloc, so they need free rather than delete.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

}  // namespace

xcb_connection_t* qt_xcb_connection() {
    auto* app = qGuiApp;
    if (!app) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t qt_xcb_atom(const char* name) {
    // Main thread only, like every caller.
    static std::map<std::string, xcb_atom_t> known;
    // Failures are not stored, so a later call asks the server again.
    if (auto it = known.find(name); it != known.end()) return it->second;
    xcb_connection_t* c = qt_xcb_connection();
    if (!c) return XCB_ATOM_NONE;
    std::string text(name);
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(text.size()), text.c_str()), nullptr),
        &std::free);
    if (!reply) return XCB_ATOM_NONE;
    known[text] = reply->atom;
    return reply->atom;
}

std::vector<std::uint32_t> read_property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    xcb_connection_t* c = qt_xcb_connection();
    if (!c) return {};
    // Reads at most 1024 values of 32 bits; a longer list is cut there.
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr), &std::free);
    // An absent property comes back with type none and format 0, so it ends here too.
    if (!reply || reply->format != 32 || reply->type != type) return {};
    auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(items, items + reply->value_len);
}

// The request is just queued; the caller flushes. An empty list leaves the property present but
// empty.
void write_property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                      const std::vector<std::uint32_t>& items) {
    xcb_connection_t* c = qt_xcb_connection();
    if (!c) return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                        static_cast<std::uint32_t>(items.size()), items.data());
}

xcb_window_t root_of(xcb_window_t window) {
    xcb_connection_t* c = qt_xcb_connection();
    if (!c) return XCB_WINDOW_NONE;
    Reply<xcb_get_geometry_reply_t> reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    return reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace platform::qt
