#include "platform/x11/ewmh_windows.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/threads.h"

namespace platform::x11 {
namespace {

using Clock = std::chrono::steady_clock;

// How long activation waits for the window manager to act, and for a server time stamp.
constexpr auto activation_wait = std::chrono::milliseconds(500);
constexpr auto activation_poll = std::chrono::milliseconds(20);
constexpr auto time_stamp_wait = std::chrono::milliseconds(200);
// _NET_WM_DESKTOP of a window shown on every desktop.
constexpr std::uint32_t all_desktops = 0xFFFFFFFF;
// _NET_ACTIVE_WINDOW source indication of a pager, which window managers obey at once.
constexpr std::uint32_t source_pager = 2;
// Property lengths asked for, in 32-bit units.
constexpr std::uint32_t list_length = 4096;
constexpr std::uint32_t text_length = 2048;

enum Atom : std::size_t {
    ClientListStacking,
    ClientList,
    ActiveWindow,
    WmPid,
    NetWmName,
    Utf8String,
    WmState,
    StateHidden,
    StateAbove,
    WindowType,
    TypeUtility,
    TypeToolbar,
    TypeMenu,
    TypeNotification,
    TypeDock,
    TypeDesktop,
    WmDesktop,
    CurrentDesktop,
    FrameExtents,
    TimeStampProperty,
    AtomCount,
};

constexpr std::array<const char*, AtomCount> atom_names = {
    "_NET_CLIENT_LIST_STACKING",
    "_NET_CLIENT_LIST",
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_PID",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_DESKTOP",
    "_NET_CURRENT_DESKTOP",
    "_NET_FRAME_EXTENTS",
    "_TAVO_TIME_STAMP",
};

template <class T>
struct FreeReply {
    void operator()(T* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply<T>>;

// Takes a reply, dropping the error that came instead (so none lands in the event queue).
template <class T, class Fetch, class Cookie>
Reply<T> take(xcb_connection_t* c, Fetch fetch, Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    Reply<T> reply(fetch(c, cookie, &error));
    std::free(error);
    return reply;
}

xcb_get_property_cookie_t ask_property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                       xcb_atom_t type, std::uint32_t length) {
    return xcb_get_property(c, 0, window, property, type, 0, length);
}

Reply<xcb_get_property_reply_t> take_property(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    return take<xcb_get_property_reply_t>(c, xcb_get_property_reply, cookie);
}

// The 32-bit items of a property reply (CARDINAL, WINDOW or ATOM lists).
std::vector<std::uint32_t> items32(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    return std::vector<std::uint32_t>(data, data + std::max(count, 0));
}

std::optional<std::uint32_t> first32(const xcb_get_property_reply_t* reply) {
    auto items = items32(reply);
    if (items.empty()) return std::nullopt;
    return items.front();
}

std::string bytes_of(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8) return {};
    const char* data = static_cast<const char*>(xcb_get_property_value(reply));
    return std::string(data, static_cast<std::size_t>(std::max(xcb_get_property_value_length(reply), 0)));
}

// WM_NAME in the ISO Latin-1 STRING type, as UTF-8.
std::string latin1_to_utf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool contains(const std::vector<std::uint32_t>& items, xcb_atom_t atom) {
    return std::find(items.begin(), items.end(), atom) != items.end();
}

}  // namespace

struct EwmhWindows::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    std::array<xcb_atom_t, AtomCount> atoms{};
    xcb_window_t stamp_window = 0;  // receives our own property changes for time stamps

    ~Connection() {
        if (c) xcb_disconnect(c);
    }
    xcb_atom_t operator[](Atom atom) const { return atoms[atom]; }
};

// The foreground watch's life line: the thread delivers through the framework only while the
// windows object (and so the framework, which outlives it) is there.
struct EwmhWindows::Watch {
    std::mutex mutex;
    Framework* framework = nullptr;  // null once the windows object is gone
    std::function<void(WindowId)> on_change;
};

namespace {

// Opens a connection and interns the atoms; null without a display.
std::unique_ptr<EwmhWindows::Connection> open_connection() {
    int screen_number = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return nullptr;
    }
    auto connection = std::make_unique<EwmhWindows::Connection>();
    connection->c = c;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return nullptr;
    connection->root = screens.data->root;

    std::array<xcb_intern_atom_cookie_t, AtomCount> cookies{};
    for (std::size_t i = 0; i < AtomCount; ++i)
        cookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(atom_names[i])), atom_names[i]);
    for (std::size_t i = 0; i < AtomCount; ++i) {
        auto reply = take<xcb_intern_atom_reply_t>(c, xcb_intern_atom_reply, cookies[i]);
        connection->atoms[i] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    connection->stamp_window = xcb_generate_id(c);
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, connection->stamp_window, connection->root, -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_flush(c);
    return connection;
}

std::optional<WindowId> active_window(EwmhWindows::Connection& x) {
    auto reply = take_property(x.c, ask_property(x.c, x.root, x[ActiveWindow], XCB_ATOM_WINDOW, 1));
    auto window = first32(reply.get());
    if (!window || *window == 0) return std::nullopt;
    return *window;
}

// A current server time stamp: the time of a property change on our own window.
xcb_timestamp_t server_time(EwmhWindows::Connection& x) {
    xcb_change_property(x.c, XCB_PROP_MODE_APPEND, x.stamp_window, x[TimeStampProperty], XCB_ATOM_CARDINAL, 32, 0,
                        nullptr);
    xcb_flush(x.c);
    const auto deadline = Clock::now() + time_stamp_wait;
    const int fd = xcb_get_file_descriptor(x.c);
    while (Clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x.c)) {
            xcb_timestamp_t stamp = XCB_CURRENT_TIME;
            bool found = false;
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (notify->window == x.stamp_window) {
                    stamp = notify->time;
                    found = true;
                }
            }
            std::free(event);
            if (found) return stamp;
        }
        if (xcb_connection_has_error(x.c)) break;
        pollfd wait{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        ::poll(&wait, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 1)));
    }
    return XCB_CURRENT_TIME;
}

// The watch thread's body: PropertyNotify of _NET_ACTIVE_WINDOW on the root, on a connection
// of its own (event masks are per client, so nobody else's selection changes).
void watch_loop(std::shared_ptr<EwmhWindows::Watch> watch) {
    auto x = open_connection();
    if (!x) return;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x->c, x->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x->c);
    std::optional<WindowId> last = active_window(*x);
    while (xcb_generic_event_t* event = xcb_wait_for_event(x->c)) {
        bool changed = false;
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            changed = notify->window == x->root && notify->atom == (*x)[ActiveWindow];
        }
        std::free(event);
        if (!changed) continue;
        auto now = active_window(*x);
        if (now == last) continue;
        last = now;
        std::lock_guard lock(watch->mutex);
        if (!watch->framework) return;
        watch->framework->post([on_change = watch->on_change, window = now.value_or(0)] { on_change(window); });
    }
}

}  // namespace

EwmhWindows::EwmhWindows(Framework* framework) : framework_(framework) {}

EwmhWindows::~EwmhWindows() {
    if (watch_) {
        std::lock_guard lock(watch_->mutex);
        watch_->framework = nullptr;
    }
}

EwmhWindows::Connection* EwmhWindows::connection() {
    std::lock_guard lock(open_mutex_);
    if (!open_tried_) {
        open_tried_ = true;
        connection_ = open_connection();
    }
    if (connection_ && xcb_connection_has_error(connection_->c)) return nullptr;
    return connection_.get();
}

std::vector<WindowId> EwmhWindows::top_level_windows() {
    Connection* x = connection();
    if (!x) return {};
    auto stacking = take_property(x->c, ask_property(x->c, x->root, (*x)[ClientListStacking], XCB_ATOM_WINDOW,
                                                     list_length));
    auto items = items32(stacking.get());
    if (items.empty()) {
        auto plain = take_property(x->c, ask_property(x->c, x->root, (*x)[ClientList], XCB_ATOM_WINDOW, list_length));
        items = items32(plain.get());
    }
    // The stacking list runs bottom to top.
    return std::vector<WindowId>(items.rbegin(), items.rend());
}

std::optional<WindowAttributes> EwmhWindows::window_attributes(WindowId id) {
    Connection* x = connection();
    if (!x || id == 0 || id > 0xFFFFFFFFu) return std::nullopt;
    xcb_connection_t* c = x->c;
    const auto window = static_cast<xcb_window_t>(id);

    // Every request first, then every reply: one round trip for the lot.
    auto attributes_cookie = xcb_get_window_attributes(c, window);
    auto geometry_cookie = xcb_get_geometry(c, window);
    auto origin_cookie = xcb_translate_coordinates(c, window, x->root, 0, 0);
    auto pid_cookie = ask_property(c, window, (*x)[WmPid], XCB_ATOM_CARDINAL, 1);
    auto net_name_cookie = ask_property(c, window, (*x)[NetWmName], (*x)[Utf8String], text_length);
    auto name_cookie = ask_property(c, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, text_length);
    auto class_cookie = ask_property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, text_length);
    auto state_cookie = ask_property(c, window, (*x)[WmState], XCB_ATOM_ATOM, 64);
    auto type_cookie = ask_property(c, window, (*x)[WindowType], XCB_ATOM_ATOM, 64);
    auto desktop_cookie = ask_property(c, window, (*x)[WmDesktop], XCB_ATOM_CARDINAL, 1);
    auto extents_cookie = ask_property(c, window, (*x)[FrameExtents], XCB_ATOM_CARDINAL, 4);
    auto current_cookie = ask_property(c, x->root, (*x)[CurrentDesktop], XCB_ATOM_CARDINAL, 1);

    auto attributes = take<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply, attributes_cookie);
    auto geometry = take<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, geometry_cookie);
    auto origin = take<xcb_translate_coordinates_reply_t>(c, xcb_translate_coordinates_reply, origin_cookie);
    auto pid = take_property(c, pid_cookie);
    auto net_name = take_property(c, net_name_cookie);
    auto name = take_property(c, name_cookie);
    auto wm_class = take_property(c, class_cookie);
    auto state = take_property(c, state_cookie);
    auto type = take_property(c, type_cookie);
    auto desktop = take_property(c, desktop_cookie);
    auto extents = take_property(c, extents_cookie);
    auto current = take_property(c, current_cookie);
    if (!attributes) return std::nullopt;  // the window is gone

    WindowAttributes out;
    out.pid = first32(pid.get()).value_or(0);
    out.title = bytes_of(net_name.get());
    if (out.title.empty() && name) {
        out.title = bytes_of(name.get());
        if (name->type == XCB_ATOM_STRING) out.title = latin1_to_utf8(out.title);
    }
    // WM_CLASS holds the instance and then the class, each ending in a NUL.
    const std::string classes = bytes_of(wm_class.get());
    if (auto cut = classes.find('\0'); cut != std::string::npos) {
        out.window_class = classes.substr(cut + 1);
        if (auto end = out.window_class.find('\0'); end != std::string::npos) out.window_class.resize(end);
    }
    out.visible = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    const auto states = items32(state.get());
    out.minimised = contains(states, (*x)[StateHidden]);
    out.topmost = contains(states, (*x)[StateAbove]);
    const auto types = items32(type.get());
    out.tool_window = contains(types, (*x)[TypeUtility]) || contains(types, (*x)[TypeToolbar]) ||
                      contains(types, (*x)[TypeMenu]) || contains(types, (*x)[TypeNotification]);
    out.shell = contains(types, (*x)[TypeDock]) || contains(types, (*x)[TypeDesktop]);
    const auto on_desktop = first32(desktop.get());
    const auto current_desktop = first32(current.get());
    out.cloaked = on_desktop && current_desktop && *on_desktop != all_desktops && *on_desktop != *current_desktop;
    if (geometry && origin) {
        auto frame = items32(extents.get());  // left, right, top, bottom
        if (frame.size() != 4) frame.assign(4, 0);
        out.rect = ScreenRect{static_cast<double>(origin->dst_x) - frame[0], static_cast<double>(origin->dst_y) - frame[2],
                              static_cast<double>(geometry->width) + frame[0] + frame[1],
                              static_cast<double>(geometry->height) + frame[2] + frame[3]};
    }
    return out;
}

std::optional<WindowId> EwmhWindows::transient_owner(WindowId id) {
    Connection* x = connection();
    if (!x || id == 0 || id > 0xFFFFFFFFu) return std::nullopt;
    auto reply = take_property(
        x->c, ask_property(x->c, static_cast<xcb_window_t>(id), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1));
    auto owner = first32(reply.get());
    // A transient hint naming the root (or nothing) means the whole group, not one owner.
    if (!owner || *owner == 0 || *owner == x->root) return std::nullopt;
    return *owner;
}

std::optional<WindowId> EwmhWindows::foreground_window() {
    Connection* x = connection();
    if (!x) return std::nullopt;
    return active_window(*x);
}

void EwmhWindows::bring_to_front(WindowId id) {
    Connection* x = connection();
    if (!x || id == 0 || id > 0xFFFFFFFFu) return;
    std::lock_guard lock(activate_mutex_);
    const auto window = static_cast<xcb_window_t>(id);
    const auto before = active_window(*x);

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = (*x)[ActiveWindow];
    message.data.data32[0] = source_pager;
    message.data.data32[1] = server_time(*x);
    message.data.data32[2] = static_cast<std::uint32_t>(before.value_or(0));
    xcb_send_event(x->c, 0, x->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x->c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(x->c);

    // The window manager acts on its own time; wait until the active window moved.
    const auto deadline = Clock::now() + activation_wait;
    while (Clock::now() < deadline) {
        auto now = active_window(*x);
        if (now == id || now != before) return;
        std::this_thread::sleep_for(activation_poll);
    }
}

bool EwmhWindows::watch_foreground(std::function<void(WindowId)> on_change) {
    if (!framework_ || watch_ || !connection()) return false;
    auto watch = std::make_shared<Watch>();
    watch->framework = framework_;
    watch->on_change = std::move(on_change);
    if (!spawn_thread("foreground-hook", [watch] { watch_loop(watch); })) return false;
    watch_ = watch;
    return true;
}

}  // namespace platform::x11
