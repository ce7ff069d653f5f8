// The keyboard hand-over, drag and stacking of a window built not to take the focus (the
// dictation bar). The window stays the same native window throughout: its focus flag is
// toggled in place, which Qt carries into WM_HINTS' input field.
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <memory>

#include "platform/qt/qt_framework.h"
#include "platform/qt/qt_xcb.h"

namespace platform::qt {
namespace {

constexpr std::uint32_t net_wm_state_add = 1;
constexpr std::uint32_t source_application = 1;

void set_focus_policies(QWidget& view, Qt::FocusPolicy policy) {
    view.setFocusPolicy(policy);
    for (QWidget* child : view.findChildren<QWidget*>()) child->setFocusPolicy(policy);
}

// The window manager owns a mapped window's _NET_WM_STATE: it is asked through the root.
void ask_above(xcb_window_t window) {
    xcb_connection_t* c = qt_xcb_connection();
    const xcb_window_t root = root_of(window);
    if (!c || root == XCB_WINDOW_NONE) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = qt_xcb_atom("_NET_WM_STATE");
    message.data.data32[0] = net_wm_state_add;
    message.data.data32[1] = qt_xcb_atom("_NET_WM_STATE_ABOVE");
    message.data.data32[2] = 0;
    message.data.data32[3] = source_application;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

// A round trip on Qt's connection: the server has then taken the new WM_HINTS, so the
// window manager hears of them before an activation request sent on another connection.
void sync_qt_connection() {
    xcb_connection_t* c = qt_xcb_connection();
    if (!c) return;
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

constexpr std::uint32_t move_resize_move = 8;  // _NET_WM_MOVERESIZE_MOVE
constexpr std::uint32_t left_button = 1;

// _NET_WM_MOVERESIZE from where the pointer is now, in root coordinates. (Qt's own system move
// starts from its last pointer position, which a press handled inside the web view leaves
// stale: the window would jump by the press's offset.)
bool ask_move(xcb_window_t window) {
    xcb_connection_t* c = qt_xcb_connection();
    const xcb_window_t root = root_of(window);
    if (!c || root == XCB_WINDOW_NONE) return false;
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr), &std::free);
    if (!pointer || !pointer->same_screen) return false;
    // The press's implicit grab would keep the window manager from taking the pointer.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = qt_xcb_atom("_NET_WM_MOVERESIZE");
    message.data.data32[0] = static_cast<std::uint32_t>(pointer->root_x);
    message.data.data32[1] = static_cast<std::uint32_t>(pointer->root_y);
    message.data.data32[2] = move_resize_move;
    message.data.data32[3] = left_button;
    message.data.data32[4] = source_application;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    return true;
}

}  // namespace

std::expected<void, std::string> QtFramework::set_window_focusable(const std::string& label, bool focusable) {
    auto it = windows_.find(label);
    if (it == windows_.end() || it->second.isNull()) return std::unexpected("no window `" + label + "`");
    QWebEngineView& view = *it->second;
    QWindow* window = view.windowHandle();
    if (!window) return std::unexpected(std::string("the window has no native window yet"));
    view.setAttribute(Qt::WA_ShowWithoutActivating, !focusable);
    window->setFlag(Qt::WindowDoesNotAcceptFocus, !focusable);
    if (focusable) {
        // The page's own key handling (the picker's filter) needs the view's focus proxy focused.
        set_focus_policies(view, Qt::StrongFocus);
        if (QWidget* proxy = view.focusProxy())
            proxy->setFocus(Qt::OtherFocusReason);
        else
            view.setFocus(Qt::OtherFocusReason);
    } else {
        if (QWidget* focused = view.focusWidget()) focused->clearFocus();
        set_focus_policies(view, Qt::NoFocus);
    }
    sync_qt_connection();
    return {};
}

std::optional<std::uint64_t> QtFramework::native_window_id(const std::string& label) {
    auto it = windows_.find(label);
    if (it == windows_.end() || it->second.isNull()) return std::nullopt;
    QWindow* window = it->second->windowHandle();
    if (!window) return std::nullopt;
    return static_cast<std::uint64_t>(window->winId());
}

std::expected<void, std::string> QtFramework::start_window_drag(const std::string& label) {
    auto it = windows_.find(label);
    if (it == windows_.end() || it->second.isNull()) return std::unexpected("no window `" + label + "`");
    QWindow* window = it->second->windowHandle();
    if (!window) return std::unexpected(std::string("the window has no native window yet"));
    // The window manager follows the pointer while the button stays down.
    if (!ask_move(static_cast<xcb_window_t>(window->winId())))
        return std::unexpected(std::string("the pointer is not on the bar's screen"));
    return {};
}

std::expected<void, std::string> QtFramework::keep_above_without_activation(const std::string& label) {
    auto it = windows_.find(label);
    if (it == windows_.end() || it->second.isNull()) return std::unexpected("no window `" + label + "`");
    QWebEngineView& view = *it->second;
    QWindow* window = view.windowHandle();
    if (!window || !view.isVisible()) return std::unexpected(std::string("the window is not shown"));
    ask_above(static_cast<xcb_window_t>(window->winId()));
    view.raise();
    return {};
}

}  // namespace platform::qt
