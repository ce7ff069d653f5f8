// The focus for a launch that a second start handed over. The window manager weighs an
// activation by its time stamp against the user's last input elsewhere; Qt stamps its own
// request with the last event it saw, which may be older than a click into another program,
// so the launch's own time stamp (the moment the user asked for the launch) is sent instead.
#include "platform/qt/qt_launch_focus.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/qt/qt_framework.h"
#include "platform/qt/qt_xcb.h"
#include "platform/startup_notification.h"

namespace platform::qt {
namespace {

constexpr std::uint32_t source_application = 1;
constexpr std::size_t chunk_size = 20;  // bytes of one format-8 client message

std::optional<std::string>& pending_launch() {
    static std::optional<std::string> id;  // main thread only
    return id;
}

void send_to_root(xcb_connection_t* c, xcb_window_t root, const xcb_client_message_event_t& message,
                  std::uint32_t mask) {
    xcb_send_event(c, 0, root, mask, reinterpret_cast<const char*>(&message));
}

// "remove: ID=…" in 20-byte pieces, the first typed _NET_STARTUP_INFO_BEGIN, ending in a NUL.
void end_startup_notification(xcb_connection_t* c, xcb_window_t window, xcb_window_t root, const std::string& id) {
    std::string text = startup_remove_message(id);
    text.push_back('\0');
    xcb_atom_t begin = qt_xcb_atom("_NET_STARTUP_INFO_BEGIN");
    xcb_atom_t more = qt_xcb_atom("_NET_STARTUP_INFO");
    for (std::size_t at = 0; at < text.size(); at += chunk_size) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 8;
        message.window = window;
        message.type = at == 0 ? begin : more;
        std::memcpy(message.data.data8, text.data() + at, std::min(chunk_size, text.size() - at));
        send_to_root(c, root, message, XCB_EVENT_MASK_PROPERTY_CHANGE);
    }
}

}  // namespace

void QtFramework::set_launch_startup_id(const std::string& startup_id) {
    if (startup_id.empty()) pending_launch().reset();
    else pending_launch() = startup_id;
}

bool focus_for_launch(QWidget& window) {
    std::optional<std::string> id = std::exchange(pending_launch(), std::nullopt);
    if (!id) return false;
    xcb_connection_t* c = qt_xcb_connection();
    if (!c) return true;
    auto target = static_cast<xcb_window_t>(window.winId());
    xcb_window_t root = root_of(target);
    if (root == XCB_WINDOW_NONE) return true;
    if (auto time = startup_id_time(*id)) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = target;
        message.type = qt_xcb_atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = source_application;
        message.data.data32[1] = *time;
        send_to_root(c, root, message, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    }
    end_startup_notification(c, target, root, *id);
    xcb_flush(c);
    return true;
}

}  // namespace platform::qt
