// Hotkey latency: from an XTest key press to the moment the global shortcut handler runs
// (where on_global_shortcut begins), through the Qt port's grab and event filter, against a
// bare xcb client that grabs a key of its own and waits for the same kind of press. The two
// are measured in turn, press by press; prints one JSON line with the medians.
//
//   tavo-hotkey-bench [PRESSES]      (default 200), under an X display
#include <QApplication>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/qt/qt_hotkeys.h"
#include "platform/x11/xcb_keymap.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace keysym = platform::x11::keysym;

// Letters: with Ctrl+Alt, the function keys switch virtual terminals and never arrive.
constexpr std::uint32_t key_u = 0x75, key_y = 0x79;

struct Sender {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::optional<platform::x11::XcbKeymap> keymap = platform::x11::XcbKeymap::load(connection);

    std::uint8_t keycode(std::uint32_t sym) const {
        auto codes = keymap ? keymap->keycodes_of(sym) : std::vector<std::uint8_t>{};
        return codes.empty() ? 0 : codes.front();
    }
    void send(std::uint32_t sym, bool down) {
        xcb_test_fake_input(connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode(sym), XCB_CURRENT_TIME, root, 0,
                            0, 0);
        xcb_flush(connection);
    }
    void sync() { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }
};

// The reference: a client that grabs Ctrl+Alt+U and reads its events itself.
struct Bare {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    bool grab(std::uint8_t keycode) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_grab_key_checked(connection, 0, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, keycode,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return !error;
    }
    // Waits for the next key press and hands the keyboard back, as the press-only roles do.
    void wait_press() {
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
            const bool press = (event->response_type & 0x7f) == XCB_KEY_PRESS;
            if (press) {
                xcb_ungrab_keyboard(connection, reinterpret_cast<xcb_key_press_event_t*>(event)->time);
                xcb_flush(connection);
            }
            std::free(event);
            if (press) return;
        }
    }
};

double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int presses = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    Sender sender;
    Bare bare;
    if (!bare.grab(sender.keycode(key_u))) {
        std::fprintf(stderr, "hotkey bench: Ctrl+Alt+U is taken\n");
        return 1;
    }
    platform::qt::QtGlobalShortcuts shortcuts;
    const auto key_y_key = static_cast<std::uint32_t>(platform::ShortcutKey::Y);
    namespace m = platform::shortcut_modifier;
    if (!shortcuts.register_shortcut({m::control | m::alt, key_y_key}, true)) {
        std::fprintf(stderr, "hotkey bench: Ctrl+Alt+Y is taken\n");
        return 1;
    }

    std::vector<double> port_us, bare_us;
    Clock::time_point sent;
    auto press_next = [&] {
        sent = Clock::now();
        sender.send(key_y, true);
    };
    shortcuts.set_handler([&](platform::ShortcutId, platform::ShortcutState state) {
        if (state != platform::ShortcutState::Pressed) return;
        port_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
        sender.send(key_y, false);

        // The reference's press right after, with the same modifiers down.
        const auto start = Clock::now();
        sender.send(key_u, true);
        bare.wait_press();
        bare_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        sender.send(key_u, false);
        sender.sync();

        if (static_cast<int>(port_us.size()) >= presses) {
            QApplication::quit();
            return;
        }
        // The port learns of a release it did not receive from the key map, looked at every 25 ms.
        QTimer::singleShot(60, press_next);
    });

    sender.send(keysym::control_l, true);
    sender.send(keysym::alt_l, true);
    sender.sync();
    QTimer::singleShot(100, press_next);
    QTimer::singleShot(120000, [] { QApplication::exit(2); });
    const int status = application.exec();
    sender.send(keysym::alt_l, false);
    sender.send(keysym::control_l, false);
    sender.sync();
    if (status != 0) {
        std::fprintf(stderr, "hotkey bench: gave up after %zu presses\n", port_us.size());
        return 1;
    }
    const double port = median(port_us), reference = median(bare_us);
    std::printf("{\"presses\": %d, \"port_median_us\": %.1f, \"bare_median_us\": %.1f, \"ratio\": %.2f}\n", presses,
                port, reference, reference > 0 ? port / reference : 0.0);
    return 0;
}
