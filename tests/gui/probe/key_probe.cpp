// The dictation key watch of the real desktop port (XInput2 raw key events, the Space hold)
// with the program's own hook decisions, inside a GUI test session; and, for the hotkey
// tests, another X client that holds a key grab.
//
//   tavo-key-probe watch      watches with Right Ctrl as the hook key. Prints {"watching": true}
//                             once raw events come, then {"event": N} for every push-to-talk
//                             key event. Reads commands on standard input:
//                               recording on|off   the dictation recording flag
//                               hook N             chooses hook key N (255: none)
//                               quit
//   tavo-key-probe grab KEYSYM MASK
//                             grabs the key with that modifier mask on the root window as an
//                             ordinary client would; prints {"grab": "held"} or
//                             {"grab": "taken"} and keeps it until standard input closes.
//   tavo-key-probe locks      prints {"caps": bool, "num": bool}: the lock keys as they are now
//   tavo-key-probe key KEYSYM down|up
//                             sends that one key event through XTest, nothing else (xdotool
//                             presses Left Ctrl along with Right Ctrl).
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "platform/x11/x11_desktop.h"
#include "platform/x11/xcb_keymap.h"
#include "settings/key_hook_state.h"
#include "settings/key_watch.h"
#include "shell/app.h"
#include "shell/process_values.h"

namespace {

using nlohmann::json;

std::mutex out_mutex;

void say(const json& value) {
    std::lock_guard lock(out_mutex);
    std::cout << value.dump() << std::endl;
}

int watch() {
    platform::x11::X11Desktop desktop;
    tavo::App app{nullptr, &desktop};
    tavo::key_event_sink().set([](tavo::PttKeyEvent event) { say({{"event", event}}); });
    if (!tavo::set_ptt_key(app, 2)) {
        say({{"error", "the key watch thread could not start"}});
        return 1;
    }
    for (int i = 0; i < 500 && !tavo::hook_running().load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!tavo::hook_running().load()) {
        say({{"error", "the key watch did not begin"}});
        return 1;
    }
    say({{"watching", true}});
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "quit") break;
        if (line == "recording on") tavo::dictation_recording().store(true);
        if (line == "recording off") tavo::dictation_recording().store(false);
        if (line.starts_with("hook ")) tavo::set_ptt_key(app, static_cast<std::uint8_t>(std::stoi(line.substr(5))));
        say({{"done", line}});
    }
    return 0;
}

int grab(std::uint32_t sym, std::uint16_t mask) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        say({{"error", "no display"}});
        return 1;
    }
    auto keymap = platform::x11::XcbKeymap::load(connection);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::vector<std::uint8_t> keycodes = keymap ? keymap->keycodes_of(sym) : std::vector<std::uint8_t>{};
    if (keycodes.empty()) {
        say({{"error", "no such key"}});
        return 1;
    }
    bool taken = false;
    for (std::uint8_t keycode : keycodes) {
        auto cookie = xcb_grab_key_checked(connection, 0, root, mask, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            taken = true;
            std::free(error);
        }
    }
    say({{"grab", taken ? "taken" : "held"}});
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    xcb_disconnect(connection);
    return 0;
}

int key(std::uint32_t sym, bool down) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) return 1;
    auto keymap = platform::x11::XcbKeymap::load(connection);
    const std::vector<std::uint8_t> keycodes = keymap ? keymap->keycodes_of(sym) : std::vector<std::uint8_t>{};
    if (keycodes.empty()) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    auto cookie = xcb_test_fake_input_checked(connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycodes.front(),
                                              XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    std::free(error);
    xcb_disconnect(connection);
    return error ? 1 : 0;
}

int locks() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) return 1;
    auto keymap = platform::x11::XcbKeymap::load(connection);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr);
    if (!pointer || !keymap) return 1;
    const std::uint16_t num = keymap->modifier_mask({platform::x11::keysym::num_lock});
    say({{"caps", (pointer->mask & XCB_MOD_MASK_LOCK) != 0}, {"num", num && (pointer->mask & num) != 0}});
    std::free(pointer);
    xcb_disconnect(connection);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "watch") return watch();
    if (mode == "grab" && argc == 4)
        return grab(static_cast<std::uint32_t>(std::stoul(argv[2], nullptr, 0)),
                    static_cast<std::uint16_t>(std::stoul(argv[3], nullptr, 0)));
    if (mode == "locks") return locks();
    if (mode == "key" && argc == 4)
        return key(static_cast<std::uint32_t>(std::stoul(argv[2], nullptr, 0)), std::string(argv[3]) == "down");
    std::fprintf(stderr, "usage: tavo-key-probe watch | grab KEYSYM MASK | locks | key KEYSYM down|up\n");
    return 2;
}
