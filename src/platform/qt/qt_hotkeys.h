#pragma once
// Global shortcuts as passive key grabs on the root window of Qt's own X connection, with
// their events taken from Qt's event stream on the main thread.
#include <QAbstractNativeEventFilter>
#include <QTimer>

#include <xcb/xcb.h>

#include <map>
#include <optional>
#include <vector>

#include "platform/global_shortcuts.h"
#include "platform/shortcut_grabs.h"
#include "platform/x11/xcb_keymap.h"

namespace platform::qt {

class QtGlobalShortcuts final : public GlobalShortcuts, public QAbstractNativeEventFilter {
public:
    QtGlobalShortcuts();

    void set_handler(ShortcutHandler handler) override;
    std::expected<ShortcutId, GrabError> register_shortcut(const KeyCombination& keys, bool press_only) override;
    void unregister_shortcut(ShortcutId id) override;
    void unregister_all() override;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    struct Registration {
        KeyCombination keys;
        bool press_only = false;
    };

    bool connect_display();
    std::expected<void, GrabError> grab(ShortcutId id, const Registration& registration);
    void ungrab(ShortcutId id);
    void grab_again();
    bool on_key(const xcb_key_press_event_t& event, bool pressed);
    void check_held_keys();
    void deliver(ShortcutId id, ShortcutState state);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::uint8_t xkb_first_event_ = 0;
    std::optional<x11::XcbKeymap> keymap_;
    std::map<ShortcutId, Registration> registrations_;
    GrabOwners owners_;
    ShortcutPresses presses_;
    ShortcutId next_id_ = 1;
    ShortcutHandler handler_;
    QTimer held_check_;
    bool grab_again_pending_ = false;
};

// Asks the display to leave out the releases that auto-repeat fakes between repeated presses.
// In a file of its own: Xlib's macros do not mix with Qt's headers.
void use_detectable_auto_repeat(void* display);

}  // namespace platform::qt
