#include "platform/qt/qt_hotkeys.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "platform/qt/qt_framework.h"
#include "shell/diag_log.h"

namespace platform::qt {
namespace {

constexpr std::uint8_t bad_access = 10;
// How often a held hotkey key is looked at while its release may go elsewhere.
constexpr int held_check_ms = 25;

template <class T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

// XKB's NewKeyboardNotify (0) and MapNotify (1), read by the byte offsets of the XKB
// protocol's event (xcb's XKB header is not valid C++). Other XKB events change no map.
std::optional<MappingChange> xkb_mapping_change(const std::uint8_t* event) {
    const std::uint8_t xkb_type = event[1];
    if (xkb_type == 0) return MappingChange{true, 0, 0};
    if (xkb_type != 1) return std::nullopt;
    const std::uint16_t changed = static_cast<std::uint16_t>(event[10] | (event[11] << 8));
    constexpr std::uint16_t key_types = 0x01, key_syms = 0x02, modifier_map = 0x04, virtual_mods = 0x40,
                            virtual_mod_map = 0x80;
    if (changed & (key_types | modifier_map | virtual_mods | virtual_mod_map)) return MappingChange{true, 0, 0};
    // Symbols, actions, behaviours and explicit components: the union of their key ranges.
    unsigned first = 256;
    unsigned last = 0;
    auto add = [&](std::uint16_t part, int at) {
        if (!(changed & part) || event[at + 1] == 0) return;
        first = std::min<unsigned>(first, event[at]);
        last = std::max<unsigned>(last, event[at] + event[at + 1]);
    };
    add(key_syms, 16);
    add(0x10, 18);  // key actions
    add(0x20, 20);  // key behaviours
    add(0x08, 22);  // explicit components
    if (first >= last) return MappingChange{false, 0, 0};
    return MappingChange{false, static_cast<std::uint8_t>(first), last - first};
}

// The key symbol a hotkey key is grabbed by.
std::uint32_t keysym_of(std::uint32_t key) {
    using K = ShortcutKey;
    if (key >= 'A' && key <= 'Z') return key - 'A' + 'a';
    if (key >= '0' && key <= '9') return key;
    if (key >= std::uint32_t(K::F1) && key <= std::uint32_t(K::F24)) return 0xffbe + (key - std::uint32_t(K::F1));
    if (key >= std::uint32_t(K::Numpad0) && key <= std::uint32_t(K::Numpad9)) return 0xffb0 + (key - std::uint32_t(K::Numpad0));
    static constexpr std::array<std::pair<K, std::uint32_t>, 41> named{{
        {K::Space, 0x0020},          {K::Enter, 0xff0d},          {K::Tab, 0xff09},
        {K::Escape, 0xff1b},         {K::Backspace, 0xff08},      {K::Delete, 0xffff},
        {K::Insert, 0xff63},         {K::Home, 0xff50},           {K::End, 0xff57},
        {K::PageUp, 0xff55},         {K::PageDown, 0xff56},       {K::ArrowUp, 0xff52},
        {K::ArrowDown, 0xff54},      {K::ArrowLeft, 0xff51},      {K::ArrowRight, 0xff53},
        {K::PrintScreen, 0xff61},    {K::Pause, 0xff13},          {K::Minus, 0x002d},
        {K::Equal, 0x003d},          {K::BracketLeft, 0x005b},    {K::BracketRight, 0x005d},
        {K::Backslash, 0x005c},      {K::Semicolon, 0x003b},      {K::Quote, 0x0027},
        {K::Comma, 0x002c},          {K::Period, 0x002e},         {K::Slash, 0x002f},
        {K::Backquote, 0x0060},      {K::NumpadAdd, 0xffab},      {K::NumpadSubtract, 0xffad},
        {K::NumpadMultiply, 0xffaa}, {K::NumpadDivide, 0xffaf},   {K::NumpadDecimal, 0xffae},
        {K::NumpadEnter, 0xff8d},    {K::AudioVolumeMute, 0x1008ff12}, {K::AudioVolumeDown, 0x1008ff11},
        {K::AudioVolumeUp, 0x1008ff13}, {K::MediaPlayPause, 0x1008ff14}, {K::MediaStop, 0x1008ff15},
        {K::MediaTrackNext, 0x1008ff17}, {K::MediaTrackPrevious, 0x1008ff16},
    }};
    for (const auto& [name, sym] : named)
        if (std::uint32_t(name) == key) return sym;
    return 0;
}

GrabError invalid(std::string text) { return GrabError{GrabError::Kind::Invalid, std::move(text)}; }

}  // namespace

GlobalShortcuts& QtFramework::global_shortcuts() {
    // Lives as long as the process; the display drops its grabs when the connection closes.
    static auto* shortcuts = new QtGlobalShortcuts();
    return *shortcuts;
}

QtGlobalShortcuts::QtGlobalShortcuts() {
    held_check_.setInterval(held_check_ms);
    QObject::connect(&held_check_, &QTimer::timeout, [this] { check_held_keys(); });
}

void QtGlobalShortcuts::set_handler(ShortcutHandler handler) { handler_ = std::move(handler); }

bool QtGlobalShortcuts::connect_display() {
    if (connection_) return true;
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return false;
    connection_ = x11->connection();
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    keymap_ = x11::XcbKeymap::load(connection_);
    // Keyboard map changes reach Qt as XKB events rather than core ones; watch for both.
    XcbReply<xcb_query_extension_reply_t> xkb(
        xcb_query_extension_reply(connection_, xcb_query_extension(connection_, 9, "XKEYBOARD"), nullptr), &std::free);
    if (xkb && xkb->present) xkb_first_event_ = xkb->first_event;
    if (x11->display()) use_detectable_auto_repeat(x11->display());
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

std::expected<ShortcutId, GrabError> QtGlobalShortcuts::register_shortcut(const KeyCombination& keys, bool press_only) {
    if (!connect_display()) return std::unexpected(invalid("global hotkeys need an X11 display"));
    const ShortcutId id = next_id_++;
    Registration registration{keys, press_only};
    if (auto grabbed = grab(id, registration); !grabbed) return std::unexpected(grabbed.error());
    registrations_[id] = registration;
    return id;
}

// Every key code of the key, with the modifier state and each lock variant. A BadAccess on
// any variant means another client holds it; whatever went through is let go again.
std::expected<void, GrabError> QtGlobalShortcuts::grab(ShortcutId id, const Registration& registration) {
    if (!keymap_) return std::unexpected(invalid("the keyboard map could not be read"));
    const std::uint32_t sym = keysym_of(registration.keys.key);
    const std::vector<std::uint8_t> keycodes = sym ? keymap_->keycodes_of(sym) : std::vector<std::uint8_t>{};
    if (keycodes.empty()) return std::unexpected(invalid("the keyboard has no such key"));

    namespace m = shortcut_modifier;
    const std::uint16_t alt = keymap_->modifier_mask({x11::keysym::alt_l, x11::keysym::alt_r, x11::keysym::meta_l});
    const std::uint16_t super = keymap_->modifier_mask({x11::keysym::super_l, x11::keysym::super_r});
    std::uint16_t mask = 0;
    if (registration.keys.modifiers & m::shift) mask |= XCB_MOD_MASK_SHIFT;
    if (registration.keys.modifiers & m::control) mask |= XCB_MOD_MASK_CONTROL;
    if (registration.keys.modifiers & m::alt) mask |= alt ? alt : std::uint16_t(XCB_MOD_MASK_1);
    if (registration.keys.modifiers & m::super) mask |= super ? super : std::uint16_t(XCB_MOD_MASK_4);
    std::vector<std::uint16_t> locks{XCB_MOD_MASK_LOCK, keymap_->modifier_mask({x11::keysym::num_lock}),
                                     keymap_->modifier_mask({x11::keysym::scroll_lock})};
    std::erase_if(locks, [mask](std::uint16_t lock) { return (lock & mask) != 0; });
    const std::vector<GrabCombo> combos = grab_combos(keycodes, mask, locks);

    if (owners_.claim(id, combos))
        return std::unexpected(GrabError{GrabError::Kind::Duplicate, "it is already used for another hotkey"});

    std::vector<xcb_void_cookie_t> cookies;
    for (const GrabCombo& combo : combos)
        cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, combo.mask, combo.keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    std::optional<GrabError> failed;
    std::vector<GrabCombo> grabbed;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        XcbReply<xcb_generic_error_t> error(xcb_request_check(connection_, cookies[i]), &std::free);
        if (!error) {
            grabbed.push_back(combos[i]);
        } else if (!failed || failed->kind != GrabError::Kind::Taken) {
            failed = error->error_code == bad_access
                         ? GrabError{GrabError::Kind::Taken, "another application holds it"}
                         : invalid("the display refused it (X error " + std::to_string(error->error_code) + ")");
        }
    }
    if (!failed) return {};
    for (const GrabCombo& combo : grabbed) xcb_ungrab_key(connection_, combo.keycode, root_, combo.mask);
    xcb_flush(connection_);
    owners_.release(id);
    return std::unexpected(*failed);
}

void QtGlobalShortcuts::ungrab(ShortcutId id) {
    for (const GrabCombo& combo : owners_.release(id)) xcb_ungrab_key(connection_, combo.keycode, root_, combo.mask);
    presses_.forget(id);
}

void QtGlobalShortcuts::unregister_shortcut(ShortcutId id) {
    if (!registrations_.erase(id) || !connection_) return;
    ungrab(id);
    xcb_flush(connection_);
}

void QtGlobalShortcuts::unregister_all() {
    if (!connection_) return;
    for (const auto& [id, registration] : registrations_) ungrab(id);
    registrations_.clear();
    xcb_flush(connection_);
}

// A new keyboard map may move keys and lock modifiers: every registration is grabbed afresh.
// One that no longer goes through stays registered without grabs.
void QtGlobalShortcuts::grab_again() {
    grab_again_pending_ = false;
    tavo::diag_log("hotkeys: grabbed again after a keyboard map change");
    keymap_ = x11::XcbKeymap::load(connection_);
    for (const auto& [id, registration] : registrations_) ungrab(id);
    for (const auto& [id, registration] : registrations_) (void)grab(id, registration);
    xcb_flush(connection_);
}

bool QtGlobalShortcuts::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t" || !connection_) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t kind = event->response_type & 0x7f;
    if (kind == XCB_KEY_PRESS || kind == XCB_KEY_RELEASE)
        return on_key(*reinterpret_cast<const xcb_key_press_event_t*>(event), kind == XCB_KEY_PRESS);
    std::optional<MappingChange> change;
    if (kind == XCB_MAPPING_NOTIFY) {
        const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
        if (mapping->request == XCB_MAPPING_MODIFIER) change = MappingChange{true, 0, 0};
        if (mapping->request == XCB_MAPPING_KEYBOARD)
            change = MappingChange{false, mapping->first_keycode, mapping->count};
    } else if (xkb_first_event_ && kind == xkb_first_event_) {
        change = xkb_mapping_change(reinterpret_cast<const std::uint8_t*>(event));
    }
    if (change && change_touches_grabs(*change, owners_) && !grab_again_pending_) {
        grab_again_pending_ = true;
        QMetaObject::invokeMethod(qApp, [this] { grab_again(); }, Qt::QueuedConnection);
    }
    return false;  // Qt reads the new map too
}

bool QtGlobalShortcuts::on_key(const xcb_key_press_event_t& event, bool pressed) {
    if (event.event != root_) return false;
    if (!pressed) {
        auto id = presses_.release(event.detail);
        if (!id) return false;
        auto it = registrations_.find(*id);
        if (it != registrations_.end() && !it->second.press_only) deliver(*id, ShortcutState::Released);
        return true;
    }
    auto owner = owners_.owner({event.detail, static_cast<std::uint16_t>(event.state & 0xff)});
    if (!owner) return false;
    const bool press_only = registrations_.at(*owner).press_only;
    // While the grabbed key is down the display gives us the whole keyboard; a role that needs
    // no release hands it back at once, so input sent right after reaches the focused application.
    if (press_only) {
        xcb_ungrab_keyboard(connection_, event.time);
        xcb_flush(connection_);
    }
    if (auto id = presses_.press(event.detail, *owner)) {
        held_check_.start();
        deliver(*id, ShortcutState::Pressed);
    }
    return true;
}

// After the keyboard was handed back the release goes to the focused application, so the
// key map tells when a held hotkey key is up again. A release that never came our way is
// reported here too.
void QtGlobalShortcuts::check_held_keys() {
    const std::vector<std::uint8_t> held = presses_.held();
    if (held.empty()) {
        held_check_.stop();
        return;
    }
    XcbReply<xcb_query_keymap_reply_t> keys(xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr),
                                            &std::free);
    if (!keys) return;
    for (std::uint8_t keycode : held) {
        if (keys->keys[keycode / 8] & (1u << (keycode % 8))) continue;
        auto id = presses_.release(keycode);
        auto it = id ? registrations_.find(*id) : registrations_.end();
        if (it != registrations_.end() && !it->second.press_only) deliver(*id, ShortcutState::Released);
    }
}

// Through the event queue, so the handler never runs inside Qt's event filtering.
void QtGlobalShortcuts::deliver(ShortcutId id, ShortcutState state) {
    QMetaObject::invokeMethod(
        qApp,
        [this, id, state] {
            if (handler_) handler_(id, state);
        },
        Qt::QueuedConnection);
}

}  // namespace platform::qt
