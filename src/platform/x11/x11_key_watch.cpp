#include "platform/x11/x11_key_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
// xcb's XKB header names a field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/injected_keys.h"
#include "platform/shortcut_grabs.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/xcb_keymap.h"

namespace platform::x11 {
namespace {

constexpr std::uint8_t bad_access = 10;

template <class T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

// Which watched key each key code is.
using KeyTable = std::array<WatchedKey, 256>;

KeyTable key_table(const XcbKeymap& map) {
    KeyTable table;
    table.fill(WatchedKey::Other);
    for (unsigned keycode = map.min_keycode; keycode < 256; ++keycode) {
        const std::uint32_t sym = map.keysym_at(static_cast<std::uint8_t>(keycode), 0);
        WatchedKey key = WatchedKey::Other;
        switch (sym) {
            case keysym::alt_r:
            case keysym::iso_level3_shift: key = WatchedKey::RightAlt; break;  // Right Alt is often the level-3 shift
            case keysym::super_r: key = WatchedKey::RightWin; break;
            case keysym::control_r: key = WatchedKey::RightCtrl; break;
            case keysym::shift_r: key = WatchedKey::RightShift; break;
            case keysym::shift_l: key = WatchedKey::LeftShift; break;
            case keysym::control_l: key = WatchedKey::LeftCtrl; break;
            case keysym::alt_l:
            case keysym::meta_l: key = WatchedKey::LeftAlt; break;
            case keysym::super_l: key = WatchedKey::LeftWin; break;
            case keysym::space: key = WatchedKey::Space; break;
            default: break;
        }
        table[keycode] = key;
    }
    return table;
}

// The modifier bit the hook key sets while it is down.
std::uint16_t hook_mask(const XcbKeymap& map, WatchedKey key) {
    switch (key) {
        case WatchedKey::RightAlt: return map.modifier_mask({keysym::alt_r, keysym::iso_level3_shift});
        case WatchedKey::RightWin: return map.modifier_mask({keysym::super_r});
        case WatchedKey::RightCtrl: return map.modifier_mask({keysym::control_r});
        case WatchedKey::RightShift: return map.modifier_mask({keysym::shift_r});
        default: return 0;
    }
}

// One watch on its own connection.
class Watch {
public:
    Watch(xcb_connection_t* connection, KeyWatchClient& client, int wake_fd)
        : connection_(connection), client_(client), wake_fd_(wake_fd) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }

    ~Watch() {
        release_space();
        xcb_disconnect(connection_);
    }

    std::expected<void, std::string> begin() {
        const xcb_query_extension_reply_t* xi = xcb_get_extension_data(connection_, &xcb_input_id);
        if (!xi || !xi->present) return std::unexpected("the display has no XInput extension");
        xi_opcode_ = xi->major_opcode;
        // From 2.1 on, raw events keep coming while another client holds a grab.
        XcbReply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(connection_, xcb_input_xi_query_version(connection_, 2, 2), nullptr),
            &std::free);
        if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 1))
            return std::unexpected("the display's XInput is older than 2.1");

        struct {
            xcb_input_event_mask_t head;
            std::uint32_t bits;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
               XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
        XcbReply<xcb_generic_error_t> refused(
            xcb_request_check(connection_, xcb_input_xi_select_events_checked(connection_, root_, 1, &mask.head)),
            &std::free);
        if (refused) return std::unexpected("the display refused raw key events");

        detectable_repeat_ = ask_detectable_repeat();
        xtest_keyboard_ = find_xtest_keyboard();
        if (!load_keymap()) return std::unexpected("the keyboard map could not be read");
        XcbReply<xcb_query_keymap_reply_t> keys(
            xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr), &std::free);
        std::vector<WatchedKey> down;
        if (keys) {
            for (unsigned keycode = 0; keycode < 256; ++keycode)
                if (keys->keys[keycode / 8] & (1u << (keycode % 8))) down.push_back(table_[keycode]);
        }
        client_.keys_down_at_start(down);
        return {};
    }

    std::expected<void, std::string> loop() {
        for (;;) {
            while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
                XcbReply<xcb_generic_event_t> event(raw, &std::free);
                handle(*event);
            }
            if (xcb_connection_has_error(connection_)) return std::unexpected("the display connection was lost");
            follow_space_hold();
            xcb_flush(connection_);

            std::array<pollfd, 2> fds{pollfd{xcb_get_file_descriptor(connection_), POLLIN, 0},
                                      pollfd{wake_fd_, POLLIN, 0}};
            if (::poll(fds.data(), fds.size(), -1) < 0) continue;
            if (fds[1].revents & POLLIN) {
                std::uint64_t count = 0;
                (void)!::read(wake_fd_, &count, sizeof count);
            }
        }
    }

private:
    // The slave keyboard through which XTest input arrives (shared by every client that uses XTest).
    std::optional<std::uint16_t> find_xtest_keyboard() {
        XcbReply<xcb_input_xi_query_device_reply_t> reply(
            xcb_input_xi_query_device_reply(connection_, xcb_input_xi_query_device(connection_, XCB_INPUT_DEVICE_ALL),
                                            nullptr),
            &std::free);
        if (!reply) return std::nullopt;
        for (auto it = xcb_input_xi_query_device_infos_iterator(reply.get()); it.rem; xcb_input_xi_device_info_next(&it)) {
            const xcb_input_xi_device_info_t* info = it.data;
            if (info->type != XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD) continue;
            const std::string_view name(xcb_input_xi_device_info_name(info),
                                        static_cast<std::size_t>(xcb_input_xi_device_info_name_length(info)));
            if (name.find("XTEST") != std::string_view::npos) return info->deviceid;
        }
        return std::nullopt;
    }

    // With XKB's detectable auto-repeat a held key repeats as presses alone, so a release that
    // reaches our grab is the key's own and not the first half of a repeat.
    bool ask_detectable_repeat() {
        const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection_, &xcb_xkb_id);
        if (!xkb || !xkb->present) return false;
        XcbReply<xcb_xkb_use_extension_reply_t> use(
            xcb_xkb_use_extension_reply(connection_, xcb_xkb_use_extension(connection_, 1, 0), nullptr), &std::free);
        if (!use || !use->supported) return false;
        const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        XcbReply<xcb_xkb_per_client_flags_reply_t> flags(
            xcb_xkb_per_client_flags_reply(
                connection_, xcb_xkb_per_client_flags(connection_, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr),
            &std::free);
        return flags && (flags->value & flag) != 0;
    }

    bool load_keymap() {
        keymap_ = XcbKeymap::load(connection_);
        if (!keymap_) return false;
        table_ = key_table(*keymap_);
        return true;
    }

    void handle(const xcb_generic_event_t& event) {
        const std::uint8_t kind = event.response_type & 0x7f;
        if (kind == XCB_GE_GENERIC) {
            const auto& ge = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
            if (ge.extension != xi_opcode_) return;
            if (ge.event_type != XCB_INPUT_RAW_KEY_PRESS && ge.event_type != XCB_INPUT_RAW_KEY_RELEASE) return;
            const auto& key = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event);
            const bool down = ge.event_type == XCB_INPUT_RAW_KEY_PRESS;
            // Our own chords come back through the simulated-input device; they are not the user's.
            const bool simulated = xtest_keyboard_ && key.sourceid == *xtest_keyboard_;
            if (key.detail < 256 &&
                injected_keys().take(static_cast<std::uint8_t>(key.detail), down, simulated, std::chrono::steady_clock::now()))
                return;
            const WatchedKey watched = key.detail < 256 ? table_[key.detail] : WatchedKey::Other;
            // A Space press under the hold is decided when the grabbed press itself arrives.
            if (watched == WatchedKey::Space && down && !hold_.empty()) return;
            if (down && watched <= WatchedKey::RightShift) last_hook_keycode_[std::size_t(watched)] = std::uint8_t(key.detail);
            client_.on_key(watched, down);
            follow_space_hold();
        } else if (kind == XCB_KEY_PRESS) {
            const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
            if (key.event != root_) return;
            // The keyboard waits for this answer: keep the Space (with its repeats and release,
            // which the grab then brings here) or replay it to the focused window. Whatever
            // else came through a grab of ours goes on, so the keyboard never stays frozen.
            const bool keep = table_[key.detail] == WatchedKey::Space && client_.on_held_space();
            xcb_allow_events(connection_, keep ? XCB_ALLOW_ASYNC_KEYBOARD : XCB_ALLOW_REPLAY_KEYBOARD, key.time);
            xcb_flush(connection_);
            follow_space_hold();
        } else if (kind == XCB_KEY_RELEASE) {
            // The release of a Space we kept comes to our grab; it ends the hold's press even
            // when no raw release reaches us while we hold the keyboard.
            // Without detectable repeats every repeat would end the press: leave it to the raw events.
            const auto& key = reinterpret_cast<const xcb_key_release_event_t&>(event);
            if (!detectable_repeat_ || key.event != root_ || table_[key.detail] != WatchedKey::Space) return;
            client_.on_key(WatchedKey::Space, false);
            follow_space_hold();
        } else if (kind == XCB_MAPPING_NOTIFY) {
            if (reinterpret_cast<const xcb_mapping_notify_event_t&>(event).request == XCB_MAPPING_POINTER) return;
            const bool held = !hold_.empty();
            release_space();
            (void)load_keymap();
            if (held) follow_space_hold();
        }
    }

    // Takes or lets go of the Space hold as the client asks.
    void follow_space_hold() {
        const std::optional<WatchedKey> wanted = client_.space_hold();
        if (!wanted) {
            release_space();
            refused_ = false;
            return;
        }
        if (!hold_.empty() || refused_) return;
        take_space(*wanted);
    }

    // A synchronous passive grab on Space with the hook key's modifier and the lock variants:
    // a matching press freezes the keyboard until we answer it.
    void take_space(WatchedKey hook) {
        if (!keymap_) return;
        // The modifier of the very key that went down: Right Alt may be Alt or the level-3 shift.
        const std::uint8_t pressed = last_hook_keycode_[std::size_t(hook)];
        const std::uint16_t of_key = pressed ? keymap_->modifier_of_keycode(pressed) : 0;
        const std::uint16_t mask = of_key ? of_key : hook_mask(*keymap_, hook);
        std::vector<std::uint16_t> locks{XCB_MOD_MASK_LOCK, keymap_->modifier_mask({keysym::num_lock}),
                                         keymap_->modifier_mask({keysym::scroll_lock})};
        std::erase_if(locks, [mask](std::uint16_t lock) { return (lock & mask) != 0; });
        const std::vector<GrabCombo> combos = grab_combos(keymap_->keycodes_of(keysym::space), mask, locks);
        std::vector<xcb_void_cookie_t> cookies;
        for (const GrabCombo& combo : combos)
            cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, combo.mask, combo.keycode, XCB_GRAB_MODE_ASYNC,
                                                   XCB_GRAB_MODE_SYNC));
        bool taken = false;
        for (std::size_t i = 0; i < cookies.size(); ++i) {
            XcbReply<xcb_generic_error_t> error(xcb_request_check(connection_, cookies[i]), &std::free);
            if (!error)
                hold_.push_back(combos[i]);
            else
                taken = taken || error->error_code == bad_access;
        }
        if (hold_.size() == combos.size() && !combos.empty()) return;
        // Without every variant a Space could slip past: no hold at all for this press.
        release_space();
        refused_ = true;
        if (taken) client_.on_space_hold_refused();
    }

    void release_space() {
        for (const GrabCombo& combo : hold_) xcb_ungrab_key(connection_, combo.keycode, root_, combo.mask);
        if (!hold_.empty()) xcb_flush(connection_);
        hold_.clear();
    }

    xcb_connection_t* connection_;
    KeyWatchClient& client_;
    int wake_fd_;
    xcb_window_t root_ = 0;
    std::uint8_t xi_opcode_ = 0;
    std::optional<XcbKeymap> keymap_;
    std::optional<std::uint16_t> xtest_keyboard_;
    KeyTable table_{};
    std::vector<GrabCombo> hold_;
    bool refused_ = false;  // the hold could not be had for the current press
    bool detectable_repeat_ = false;
    std::array<std::uint8_t, 4> last_hook_keycode_{};  // by hook key
};

}  // namespace

X11KeyWatch::X11KeyWatch() : wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

X11KeyWatch::~X11KeyWatch() {
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

std::expected<void, std::string> X11KeyWatch::run(KeyWatchClient& client, std::function<void()> on_started) {
    if (wake_fd_ < 0) return std::unexpected("the key watch could not make its wake-up channel");
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return std::unexpected("the display could not be opened");
    }
    Watch watch(connection, client, wake_fd_);
    if (auto begun = watch.begin(); !begun) return begun;
    on_started();
    return watch.loop();
}

void X11KeyWatch::wake() {
    if (wake_fd_ < 0) return;
    const std::uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
}

KeyWatch& X11Desktop::key_watch() {
    static X11KeyWatch watch;
    return watch;
}

}  // namespace platform::x11
