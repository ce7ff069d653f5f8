#include "platform/x11/x11_capture.h"

#include <poll.h>
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

#include "platform/x11/image_encode.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x_image.h"

namespace platform::x11 {
namespace {

template <class T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

// A checked request: its error, if any, taken and freed.
bool request_ok(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    const bool ok = error == nullptr;
    std::free(error);
    return ok;
}

template <class T, class Fetch, class Cookie>
Reply<T> take(xcb_connection_t* c, Fetch fetch, Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    Reply<T> reply(fetch(c, cookie, &error));
    std::free(error);
    return reply;
}

using Clock = std::chrono::steady_clock;

}  // namespace

struct X11Capture::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    const xcb_setup_t* setup = nullptr;
    std::uint8_t damage_event = 0;
    // Frames already redirected: they stay so, and their picture is current, except where a
    // window of theirs was mapped again since (restored, back from another desktop): the
    // server then holds only background there until the application repaints.
    std::set<xcb_window_t> redirected;
    std::set<xcb_window_t> remapped;
    // Windows whose map and destroy events this connection takes, each with its frame.
    std::map<xcb_window_t, xcb_window_t> watched;

    ~Connection() {
        if (c) xcb_disconnect(c);
    }

    const xcb_visualtype_t* visual(xcb_visualid_t id, std::uint8_t& depth) const {
        for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens))
            for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
                 xcb_depth_next(&depths))
                for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                     xcb_visualtype_next(&visuals))
                    if (visuals.data->visual_id == id) {
                        depth = depths.data->depth;
                        return visuals.data;
                    }
        return nullptr;
    }

    std::optional<xcb_format_t> pixmap_format(std::uint8_t depth) const {
        const xcb_format_t* formats = xcb_setup_pixmap_formats(setup);
        for (int i = 0; i < xcb_setup_pixmap_formats_length(setup); ++i)
            if (formats[i].depth == depth) return formats[i];
        return std::nullopt;
    }

    // The root's child that holds the window: the window manager's frame, or the window.
    std::optional<xcb_window_t> frame_of(xcb_window_t window) const {
        for (int depth = 0; depth < 64; ++depth) {
            auto tree = take<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, xcb_query_tree(c, window));
            if (!tree) return std::nullopt;
            if (tree->parent == root || tree->parent == XCB_NONE) return window;
            window = tree->parent;
        }
        return std::nullopt;
    }

    void watch(xcb_window_t window, xcb_window_t frame) {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        if (request_ok(c, xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &mask)))
            watched[window] = frame;
    }

    void forget_frame(xcb_window_t frame) {
        redirected.erase(frame);
        remapped.erase(frame);
        std::erase_if(watched, [frame](const auto& entry) { return entry.second == frame; });
    }

    void note(const xcb_generic_event_t* event) {
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY: {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            if (auto it = watched.find(map->window); it != watched.end()) remapped.insert(it->second);
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* destroy = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            if (redirected.contains(destroy->window)) forget_frame(destroy->window);
            else watched.erase(destroy->window);
            break;
        }
        default:
            break;
        }
    }

    void take_events() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            note(event);
            std::free(event);
        }
    }

    // A freshly redirected or mapped window holds only its background until its application
    // repaints: wait until 100 ms pass without damage, at most 1 s. A window mapped again is
    // sure to repaint, so its first damage is waited for (up to 1 s of the 2 s): a busy
    // application may take longer than 100 ms to begin.
    void wait_for_paint(xcb_window_t frame, bool repaint_coming) {
        xcb_damage_damage_t damage = xcb_generate_id(c);
        if (!request_ok(c, xcb_damage_create_checked(c, damage, frame, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY))) return;
        const auto deadline = Clock::now() + std::chrono::seconds(repaint_coming ? 2 : 1);
        auto quiet_until = Clock::now() + std::chrono::milliseconds(repaint_coming ? 1000 : 100);
        while (true) {
            const auto now = Clock::now();
            const auto until = std::min(deadline, quiet_until);
            if (now >= until) break;
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                if ((event->response_type & 0x7f) == damage_event + XCB_DAMAGE_NOTIFY) {
                    xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
                    xcb_flush(c);
                    quiet_until = Clock::now() + std::chrono::milliseconds(100);
                } else {
                    note(event);
                }
                std::free(event);
            }
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::min(deadline, quiet_until) - Clock::now());
            if (wait.count() > 0) (void)::poll(&fd, 1, static_cast<int>(wait.count()));
            if (xcb_connection_has_error(c)) break;
        }
        (void)request_ok(c, xcb_damage_destroy_checked(c, damage));
    }
};

X11Capture::X11Capture() = default;
X11Capture::~X11Capture() = default;

X11Capture::Connection* X11Capture::connection() {
    if (open_tried_) return connection_.get();
    open_tried_ = true;
    int screen_number = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return nullptr;
    }
    auto conn = std::make_unique<Connection>();
    conn->c = c;
    conn->setup = xcb_get_setup(c);
    auto screens = xcb_setup_roots_iterator(conn->setup);
    for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return nullptr;
    conn->root = screens.data->root;

    const xcb_query_extension_reply_t* composite = xcb_get_extension_data(c, &xcb_composite_id);
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!composite || !composite->present || !damage || !damage->present) return nullptr;
    auto composite_version = take<xcb_composite_query_version_reply_t>(
        c, xcb_composite_query_version_reply, xcb_composite_query_version(c, 0, 2));
    auto damage_version =
        take<xcb_damage_query_version_reply_t>(c, xcb_damage_query_version_reply, xcb_damage_query_version(c, 1, 1));
    if (!composite_version || !damage_version) return nullptr;
    conn->damage_event = damage->first_event;
    connection_ = std::move(conn);
    return connection_.get();
}

std::expected<RgbImage, std::string> X11Capture::capture_window(WindowId window, const ScreenRect& rect) {
    std::lock_guard lock(mutex_);
    Connection* conn = connection();
    if (!conn) return std::unexpected(std::string("no display with Composite and DAMAGE"));
    xcb_connection_t* c = conn->c;
    const auto id = static_cast<xcb_window_t>(window);

    auto frame = conn->frame_of(id);
    if (!frame) return std::unexpected(std::string("the window is gone"));
    // A minimised window keeps its frame on some window managers but unmaps itself.
    auto client = take<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply,
                                                          xcb_get_window_attributes(c, id));
    if (!client) return std::unexpected(std::string("the window is gone"));
    if (client->map_state != XCB_MAP_STATE_VIEWABLE) return std::unexpected(std::string("the window is not viewable"));
    auto attributes = take<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply,
                                                              xcb_get_window_attributes(c, *frame));
    if (!attributes) return std::unexpected(std::string("the window is gone"));
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::unexpected(std::string("the window is not viewable"));
    std::uint8_t depth = 0;
    const xcb_visualtype_t* visual = conn->visual(attributes->visual, depth);
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || (depth != 24 && depth != 32))
        return std::unexpected(std::string("the window's visual is not TrueColor of depth 24 or 32"));
    auto format = conn->pixmap_format(depth);
    if (!format) return std::unexpected(std::string("no pixmap format for the window's depth"));

    conn->take_events();
    bool fresh = false;
    if (!conn->redirected.contains(*frame)) {
        if (!request_ok(c, xcb_composite_redirect_window_checked(c, *frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC)))
            return std::unexpected(std::string("the window could not be redirected"));
        conn->redirected.insert(*frame);
        conn->watch(*frame, *frame);
        fresh = true;
    }
    if (!conn->watched.contains(id)) conn->watch(id, *frame);
    const bool remapped = conn->remapped.erase(*frame) > 0;
    if (remapped || fresh) conn->wait_for_paint(*frame, remapped && !fresh);

    auto geometry = take<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, xcb_get_geometry(c, *frame));
    if (!geometry) return std::unexpected(std::string("the window is gone"));
    const int pixmap_width = geometry->width + 2 * geometry->border_width;
    const int pixmap_height = geometry->height + 2 * geometry->border_width;

    const auto width = static_cast<std::uint32_t>(rect.width);
    const auto height = static_cast<std::uint32_t>(rect.height);
    if (width == 0 || height == 0) return std::unexpected(std::string("the rectangle is empty"));
    // The part of the rectangle the frame's pixmap holds; the rest stays black.
    const int left = static_cast<int>(rect.x) - geometry->x;
    const int top = static_cast<int>(rect.y) - geometry->y;
    const int from_x = std::max(0, left);
    const int from_y = std::max(0, top);
    const int to_x = std::min<int>(pixmap_width, left + static_cast<int>(width));
    const int to_y = std::min<int>(pixmap_height, top + static_cast<int>(height));
    if (to_x <= from_x || to_y <= from_y) return std::unexpected(std::string("the rectangle is outside the window"));

    xcb_pixmap_t pixmap = xcb_generate_id(c);
    if (!request_ok(c, xcb_composite_name_window_pixmap_checked(c, *frame, pixmap)))
        return std::unexpected(std::string("the window's pixmap could not be named"));
    const auto part_width = static_cast<std::uint16_t>(to_x - from_x);
    const auto part_height = static_cast<std::uint16_t>(to_y - from_y);
    auto image = take<xcb_get_image_reply_t>(
        c, xcb_get_image_reply,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, static_cast<std::int16_t>(from_x),
                      static_cast<std::int16_t>(from_y), part_width, part_height, ~0u));
    (void)request_ok(c, xcb_free_pixmap_checked(c, pixmap));
    if (!image) return std::unexpected(std::string("the window's picture could not be read"));

    XImageFormat layout;
    layout.bits_per_pixel = format->bits_per_pixel;
    layout.msb_first = conn->setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    layout.red_mask = visual->red_mask;
    layout.green_mask = visual->green_mask;
    layout.blue_mask = visual->blue_mask;
    const std::uint32_t pad = format->scanline_pad;
    layout.stride = ((part_width * format->bits_per_pixel + pad - 1) / pad) * pad / 8;
    const auto* data = xcb_get_image_data(image.get());
    const auto length = static_cast<std::size_t>(xcb_get_image_data_length(image.get()));
    auto part = convert_x_image({data, length}, part_width, part_height, layout);
    if (!part) return std::unexpected(std::string("the window's picture has an unexpected layout"));

    if (part_width == width && part_height == height) return std::move(*part);
    RgbImage whole;
    whole.width = width;
    whole.height = height;
    whole.pixels.assign(static_cast<std::size_t>(width) * height * 3, 0);
    for (std::uint32_t y = 0; y < part_height; ++y)
        std::memcpy(whole.pixels.data() + ((static_cast<std::size_t>(from_y - top) + y) * width + (from_x - left)) * 3,
                    part->pixels.data() + static_cast<std::size_t>(y) * part_width * 3,
                    static_cast<std::size_t>(part_width) * 3);
    return whole;
}

double X11Capture::window_scale(WindowId) {
    std::lock_guard lock(mutex_);
    Connection* conn = connection();
    if (!conn) return 1.0;
    auto property = take<xcb_get_property_reply_t>(
        conn->c, xcb_get_property_reply,
        xcb_get_property(conn->c, 0, conn->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 20));
    if (!property || property->format != 8) return 1.0;
    std::string_view text(static_cast<const char*>(xcb_get_property_value(property.get())),
                          static_cast<std::size_t>(xcb_get_property_value_length(property.get())));
    return xft_dpi_scale(text);
}

std::expected<std::string, std::string> X11Capture::encode_jpeg(const RgbImage& image) {
    return platform::x11::encode_jpeg(image);
}
std::expected<std::string, std::string> X11Capture::encode_png(const RgbImage& image) {
    return platform::x11::encode_png(image);
}

Capture& X11Desktop::capture() {
    static X11Capture capture;
    return capture;
}

}  // namespace platform::x11
