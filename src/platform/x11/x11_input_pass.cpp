/*
 * Carries out one pass of made-up keyboard and pointer input, and answers questions about the
 * screen such as which process owns a point. open_input_pass() sets up the connection and its
 * extensions, then gives it to an XcbInputPass, whose destructor disconnects. Input events go
 * through fake(), which waits for the server's verdict, so a refusal is known before the next
 * event is sent. type_text() plans the whole text against the current keymap, waits for held
 * modifiers to be let go, then checks the stop flag, the front window and the modifiers again
 * before each key. Once it has begun to change the keyboard, every exit runs through one block
 * that restores it.
 */
#include "platform/x11/x11_input_pass.h"

#include <xcb/res.h>
#include <xcb/xcb.h>
// xcb's XKB header names a field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/x11/typing_plan.h"
#include "platform/x11/xcb_keymap.h"

namespace platform::x11 {
namespace {

using namespace std::chrono_literals;

// With a look every 25 ms, this allows about 100 looks before typing is given up.
constexpr auto held_keys_wait = 2500ms;
constexpr auto held_keys_poll = 25ms;
constexpr auto between_characters = 6ms;
// How many levels under a top-level window client_below() searches: children, grandchildren and
// their children.
constexpr int wm_state_depth = 3;

constexpr std::uint32_t keysym_return = 0xff0d, keysym_tab = 0xff09, keysym_escape = 0xff1b,
                        keysym_backspace = 0xff08;

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// xcb replies are allocated with malloc and belong to the caller. A null reply, meaning the
// request failed, gives an empty pointer that tests false.
template <class T>
Reply<T> owned(T* reply) {
    return Reply<T>(reply, &std::free);
}

std::uint32_t keysym_of(PassKey key) {
    switch (key) {
        case PassKey::Enter: return keysym_return;
        case PassKey::Tab: return keysym_tab;
        case PassKey::Escape: return keysym_escape;
        case PassKey::Backspace: return keysym_backspace;
    }
    return keysym_escape;
}

// One bit per key code, lowest first: code 9 is bit 1 of byte 1.
bool key_down_in(const xcb_query_keymap_reply_t& keys, std::uint8_t code) {
    return (keys.keys[code / 8] >> (code % 8)) & 1;
}

// Releases the context on each of type_text()'s many returns. Creation can fail, so the user of
// this type must test for null.
struct XkbContext {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    ~XkbContext() {
        if (context) xkb_context_unref(context);
    }
};

class XcbInputPass final : public InputPass {
public:
    XcbInputPass(xcb_connection_t* c, xcb_window_t root) : c_(c), root_(root) {
        const char* names[] = {"_NET_ACTIVE_WINDOW", "_NET_WM_PID", "WM_STATE"};
        std::array<xcb_intern_atom_cookie_t, 3> cookies{};
        // All three requests go out before the first reply is read, which costs one round trip
        // instead of three.
        for (std::size_t i = 0; i < 3; ++i)
            cookies[i] = xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
        xcb_atom_t* atoms[] = {&active_window_, &wm_pid_, &wm_state_};
        // A failed reply leaves the atom at XCB_NONE, and lookups with it then find nothing.
        for (std::size_t i = 0; i < 3; ++i)
            if (auto reply = owned(xcb_intern_atom_reply(c_, cookies[i], nullptr))) *atoms[i] = reply->atom;
    }
    XcbInputPass(const XcbInputPass&) = delete;
    XcbInputPass& operator=(const XcbInputPass&) = delete;
    ~XcbInputPass() override { xcb_disconnect(c_); }

    std::expected<void, std::string> press_key(PassKey key) override {
        // Loaded afresh for each key press, so a layout changed during the pass is followed.
        auto map = XcbKeymap::load(c_);
        if (!map) return refused();
        auto codes = map->keycodes_of(keysym_of(key));
        if (codes.empty()) return refused();
        if (!fake(XCB_KEY_PRESS, codes.front()) || !fake(XCB_KEY_RELEASE, codes.front())) return refused();
        return {};
    }

    std::expected<void, std::string> move_pointer(std::int32_t x, std::int32_t y) override {
        // XTest carries 16-bit coordinates. Clamping turns 40000 into 32767, where a bare cast
        // would wrap it to -25536. The detail of 0 marks the position as absolute.
        if (!fake(XCB_MOTION_NOTIFY, 0, static_cast<std::int16_t>(std::clamp(x, -32768, 32767)),
                  static_cast<std::int16_t>(std::clamp(y, -32768, 32767))))
            return refused();
        return {};
    }

    std::optional<PointerPosition> pointer_position() override {
        auto reply = owned(xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr));
        if (!reply) return std::nullopt;
        return PointerPosition{static_cast<double>(reply->root_x), static_cast<double>(reply->root_y)};
    }

    // A press lasts until a call with false; the object keeps no record of it.
    std::expected<void, std::string> left_button(bool down) override {
        if (!fake(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1)) return refused();
        return {};
    }

    std::expected<void, std::string> wheel(int notches) override {
        // The X core protocol has no wheel event: button 4 scrolls up and button 5 down. So 3
        // notches are three clicks of button 5, -1 is one click of button 4, and 0 sends nothing
        // and succeeds.
        const std::uint8_t button = notches > 0 ? 5 : 4;
        for (int i = 0; i < std::abs(notches); ++i)
            if (!fake(XCB_BUTTON_PRESS, button) || !fake(XCB_BUTTON_RELEASE, button)) return refused();
        return {};
    }

    std::optional<std::uint32_t> process_at_point(std::int32_t x, std::int32_t y) override {
        auto tree = owned(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr));
        if (!tree) return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        // Stacking order is bottom first: the topmost viewable child holding the point wins.
        for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
            const xcb_window_t window = children[i];
            auto attributes =
                owned(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
            // A window may vanish between the tree query and this one; its missing reply just
            // skips it.
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            auto geometry = owned(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
            if (!geometry) continue;
            // The reported width leaves out the border, while x is the outer corner. A window at x
            // 100, 200 wide with a border of 2, covers 100 to 303.
            const int width = geometry->width + 2 * geometry->border_width;
            const int height = geometry->height + 2 * geometry->border_width;
            if (x < geometry->x || y < geometry->y || x >= geometry->x + width || y >= geometry->y + height) continue;
            // The window's own _NET_WM_PID comes first, then that of the client inside a window
            // manager's frame, and last the process that created the window, which for a frame may
            // be the window manager itself.
            if (auto pid = wm_pid(window)) return pid;
            if (xcb_window_t client = client_below(window, wm_state_depth))
                if (auto pid = wm_pid(client)) return pid;
            // The topmost hit settles the answer even when no process is found; windows beneath it
            // are not asked.
            return client_pid(window);
        }
        return std::nullopt;
    }

    bool escape_held() override {
        auto map = XcbKeymap::load(c_);
        auto keys = owned(xcb_query_keymap_reply(c_, xcb_query_keymap(c_), nullptr));
        // If the keymap or the key state can't be read, Escape counts as not held.
        if (!map || !keys) return false;
        for (std::uint8_t code : map->keycodes_of(keysym_escape))
            if (key_down_in(*keys, code)) return true;
        return false;
    }

    TypingResult type_text(const std::atomic<bool>& stop, std::u32string_view text) override;

private:
    static std::unexpected<std::string> refused() { return std::unexpected(std::string(input_refused_text)); }

    bool fake(std::uint8_t type, std::uint8_t detail, std::int16_t x = 0, std::int16_t y = 0) {
        auto cookie = xcb_test_fake_input_checked(c_, type, detail, XCB_CURRENT_TIME, root_, x, y, 0);
        // Blocks until the server has dealt with the request. A returned error belongs to the
        // caller and has to be freed.
        xcb_generic_error_t* error = xcb_request_check(c_, cookie);
        if (!error) return true;
        std::free(error);
        return false;
    }

    std::optional<std::uint32_t> cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        // Asks for one 32-bit unit. A missing property, or one of another type, comes back with no
        // value, which the length test turns into nullopt.
        auto reply = owned(xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, property, type, 0, 1), nullptr));
        if (!reply || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    }

    std::optional<std::uint32_t> wm_pid(xcb_window_t window) {
        auto pid = cardinal(window, wm_pid_, XCB_ATOM_CARDINAL);
        // A process id of 0 counts as none, so that process_at_point() moves on to its next
        // source.
        if (!pid || *pid == 0) return std::nullopt;
        return pid;
    }

    // The client window (the one with WM_STATE) inside a window manager's frame.
    xcb_window_t client_below(xcb_window_t window, int depth) {
        if (depth == 0) return 0;
        auto tree = owned(xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr));
        if (!tree) return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        // All children are checked before any is searched deeper, so a client directly inside the
        // frame wins over one nested in a sibling.
        for (int i = 0; i < count; ++i) {
            auto state = owned(
                xcb_get_property_reply(c_, xcb_get_property(c_, 0, children[i], wm_state_, XCB_ATOM_ANY, 0, 1), nullptr));
            // A type of none means the window lacks the property; its value does not matter here.
            if (state && state->type != XCB_NONE) return children[i];
        }
        for (int i = 0; i < count; ++i)
            if (xcb_window_t found = client_below(children[i], depth - 1)) return found;
        return 0;
    }

    // The process of the client that made the window, from the X-Resource extension.
    std::optional<std::uint32_t> client_pid(xcb_window_t window) {
        xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        auto reply = owned(xcb_res_query_client_ids_reply(c_, xcb_res_query_client_ids(c_, 1, &spec), nullptr));
        if (!reply) return std::nullopt;
        for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
            // Entries of another kind, without a value or with process id 0 are passed over.
            if (it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID &&
                xcb_res_client_id_value_value_length(it.data) >= 1)
                if (std::uint32_t pid = *xcb_res_client_id_value_value(it.data)) return pid;
        }
        return std::nullopt;
    }

    std::optional<xcb_window_t> active_window() {
        auto window = cardinal(root_, active_window_, XCB_ATOM_WINDOW);
        // A window of 0 on the root's property means that nothing is active.
        if (!window || *window == 0) return std::nullopt;
        return static_cast<xcb_window_t>(*window);
    }

    // Whether a key of the modifier map is down, Lock's and Num Lock's aside.
    std::optional<bool> modifier_held(const XcbKeymap& map) {
        auto keys = owned(xcb_query_keymap_reply(c_, xcb_query_keymap(c_), nullptr));
        // No answer is kept apart from "not held": the wait in type_text() fails on it, and the
        // typing loop stops as if a key were down.
        if (!keys) return std::nullopt;
        const std::uint16_t num_lock = map.modifier_mask({keysym::num_lock});
        for (int modifier = 0; modifier < 8; ++modifier) {
            // Row numbers match mask bits: a Num Lock mask of 0x10 skips row 4. With a mask of 0,
            // no row is skipped on its account.
            if (modifier == 1 || (1u << modifier) == num_lock) continue;  // Lock, Num Lock
            for (int slot = 0; slot < map.per_modifier; ++slot) {
                const std::size_t index = std::size_t(modifier) * map.per_modifier + std::size_t(slot);
                // Each row has per_modifier slots, so slot 1 of row 2 with 4 per row is index 9. A
                // 0 is an empty slot, not a key.
                if (index < map.modifiers.size() && map.modifiers[index] != 0 && key_down_in(*keys, map.modifiers[index]))
                    return true;
            }
        }
        return false;
    }

    bool bind(xcb_keycode_t keycode, xkb_keysym_t sym) {
        // The same symbol on both levels makes the result independent of Shift.
        const xcb_keysym_t both[2] = {sym, sym};
        auto cookie = xcb_change_keyboard_mapping_checked(c_, 1, keycode, 2, both);
        xcb_generic_error_t* error = xcb_request_check(c_, cookie);
        if (!error) return true;
        std::free(error);
        return false;
    }

    void lock_caps(bool locked) {
        constexpr std::uint8_t lock_mask = XCB_MOD_MASK_LOCK;
        // The mask limits the change to the Lock bit; other locks and all latches stay as they
        // are. The request is unchecked, so a refusal is not reported here.
        xcb_xkb_latch_lock_state(c_, XCB_XKB_ID_USE_CORE_KBD, lock_mask, locked ? lock_mask : 0, 0, 0, 0, 0, 0);
    }

    // The server handles a connection's requests in order, so once this reply is in, everything
    // sent earlier has been processed.
    void round_trip() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_atom_t active_window_ = XCB_NONE;
    xcb_atom_t wm_pid_ = XCB_NONE;
    xcb_atom_t wm_state_ = XCB_NONE;
};

TypingResult XcbInputPass::type_text(const std::atomic<bool>& stop, std::u32string_view text) {
    XkbContext xkb;
    if (!xkb.context) return std::unexpected(std::string(input_refused_text));
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(c_);
    xkb_keymap* keymap = device < 0 ? nullptr : xkb_x11_keymap_new_from_device(xkb.context, c_, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) return std::unexpected(std::string(input_refused_text));
    xkb_state* state = xkb_x11_state_new_from_device(keymap, c_, device);
    if (!state) {
        xkb_keymap_unref(keymap);
        return std::unexpected(std::string(input_refused_text));
    }
    // The layout in effect now, so the plan uses the keys as the user currently has them.
    const xkb_layout_index_t layout = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
    // The call returns -1 for a keymap without this modifier, hence the comparison with 0 and not
    // a plain truth test.
    const bool caps_locked = xkb_state_mod_name_is_active(state, XKB_MOD_NAME_CAPS, XKB_STATE_MODS_LOCKED) > 0;
    auto plan = plan_typing(keymap, layout, text);
    // Planning was the last use of both, and releasing them here spares the later returns from
    // having to.
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    auto map = XcbKeymap::load(c_);
    if (!map) return std::unexpected(std::string(input_refused_text));

    // XTest merges with keys the user holds: with Ctrl down, "xa" would become Ctrl+X, Ctrl+A.
    const auto give_up = std::chrono::steady_clock::now() + held_keys_wait;
    // Nothing on the keyboard has been changed yet, so returns up to the Caps Lock step need no
    // clean-up.
    for (;;) {
        auto held = modifier_held(*map);
        if (!held) return std::unexpected(std::string(input_refused_text));
        if (!*held) break;
        if (std::chrono::steady_clock::now() >= give_up)
            return std::unexpected(std::string("Keys were held while typing; nothing was typed"));
        std::this_thread::sleep_for(held_keys_poll);
    }
    // A planning error is reported only after the wait, so held keys are reported in preference to
    // it.
    if (!plan) return std::unexpected(plan.error());
    // Typing is tied to this window; the loop compares against it before each key.
    const auto front = active_window();
    if (!front) return std::unexpected(std::string("No window in front"));
    const auto shifts = map->keycodes_of(keysym::shift_l);
    const xcb_keycode_t shift = shifts.empty() ? 0 : shifts.front();

    // With Caps Lock on, a spare's letter would come out in upper case.
    if (caps_locked) lock_caps(false);
    // The symbol this call has bound to each key code, with NoSymbol for untouched codes. It saves
    // repeated bindings and tells the clean-up which codes to clear.
    std::vector<xkb_keysym_t> bound(256, XKB_KEY_NoSymbol);
    TypingResult result;
    // From here on, leave with break and not return, or the spare bindings and the Caps Lock state
    // would not be restored.
    for (const PlannedKey& key : plan->keys) {
        if (stop.load()) {
            result = std::unexpected(TypingStopped{});
            break;
        }
        // An active window that can't be read also differs from front, so typing stops in that
        // case too.
        if (active_window() != front) {
            result = std::unexpected(std::string("Another window came to the front while typing"));
            break;
        }
        // Comparing with false makes an unreadable key state stop the typing as well.
        if (modifier_held(*map) != false) {
            result = std::unexpected(std::string("Keys were pressed while typing; nothing more was typed"));
            break;
        }
        // A spare can serve several symbols in turn. If the plan puts é, é and ü on one code, it
        // is bound twice: for the first é and for ü.
        if (key.bind != 0 && bound[key.keycode] != key.bind) {
            if (!bind(static_cast<xcb_keycode_t>(key.keycode), key.bind)) {
                result = std::unexpected(std::string(input_refused_text));
                break;
            }
            bound[key.keycode] = key.bind;
        }
        const bool shifted = key.shift && shift != 0;
        const auto code = static_cast<std::uint8_t>(key.keycode);
        // The chain stops at the first refusal: if Shift can't be pressed, the character is not
        // sent.
        bool sent = (!shifted || fake(XCB_KEY_PRESS, shift)) && fake(XCB_KEY_PRESS, code) && fake(XCB_KEY_RELEASE, code);
        // The release comes before && so that Shift goes up even when the character failed.
        if (shifted) sent = fake(XCB_KEY_RELEASE, shift) && sent;
        if (!sent) {
            result = std::unexpected(std::string(input_refused_text));
            break;
        }
        // At 6 ms per key, 500 keys take at least 3 seconds, and a stop request is seen at the
        // next key.
        std::this_thread::sleep_for(between_characters);
    }
    // Every way out leaves the keyboard as it was.
    for (xcb_keycode_t spare : plan->spares) {
        const xcb_keysym_t none[2] = {XCB_NO_SYMBOL, XCB_NO_SYMBOL};
        // Spares that were planned but not reached before a break were never bound and are left
        // alone.
        if (bound[spare] != XKB_KEY_NoSymbol) xcb_change_keyboard_mapping(c_, 1, spare, 2, none);
    }
    if (caps_locked) lock_caps(true);
    // Returns after the server has carried out the restoring requests, so the caller does not go
    // on with spares still bound.
    round_trip();
    return result;
}

}  // namespace

std::expected<std::unique_ptr<InputPass>, std::string> open_input_pass() {
    int screen_number = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
    // A failed xcb_connect() still yields an object, which reports the error and has to be
    // disconnected to free it.
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return std::unexpected(std::string(input_refused_text));
    }
    // This reply is cached by the connection and must not be freed, unlike the ones wrapped in
    // owned().
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
    std::uint16_t major = 0, minor = 0;
    std::uint8_t event = 0, error = 0;
    // XTest is needed for every event; the XKB setup must come before the keymap and state calls
    // in type_text().
    if (!xtest || !xtest->present ||
        !xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &event, &error)) {
        xcb_disconnect(c);
        return std::unexpected(std::string(input_refused_text));
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen the display name asks for: ":0.1" gives screen_number 1 and so one step.
    // Running out of screens leaves rem at 0, which fails below.
    for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(c);
        return std::unexpected(std::string(input_refused_text));
    }
    // The pass now owns the connection; each failure above had to disconnect it itself.
    return std::make_unique<XcbInputPass>(c, screens.data->root);
}

}  // namespace platform::x11
