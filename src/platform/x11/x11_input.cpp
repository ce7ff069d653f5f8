/*
 * Sends made-up keys, text and clicks through XTest, and tells whether given keys are physically
 * down. simulation() opens a display and hands it to an XTestSimulation, which owns it from then
 * on, records the keys it holds and the key codes it has rebound, and undoes both in its
 * destructor before closing. keys_held() works apart from that object, on a connection opened at
 * first use and kept for later calls. Key events are announced to injected_keys() before they are
 * sent, so the order of those two steps matters wherever a key is pressed or released.
 */
#include "platform/x11/x11_input.h"

#include "platform/x11/x11_input_pass.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <chrono>
#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/injected_keys.h"

namespace platform::x11 {
namespace {

KeySym keysym_of(SimKey key) {
    switch (key) {
        case SimKey::Control: return XK_Control_L;
        case SimKey::V: return XK_v;
        case SimKey::Z: return XK_z;
        case SimKey::C: return XK_c;
        case SimKey::Delete: return XK_Delete;
        case SimKey::End: return XK_End;
        case SimKey::Home: return XK_Home;
    }
    return NoSymbol;
}

const char* key_name(SimKey key) {
    switch (key) {
        case SimKey::Control: return "Control";
        case SimKey::V: return "V";
        case SimKey::Z: return "Z";
        case SimKey::C: return "C";
        case SimKey::Delete: return "Delete";
        case SimKey::End: return "End";
        case SimKey::Home: return "Home";
    }
    return "?";
}

// XQueryKeymap packs one bit per key code, lowest bit first: code 38 is bit 6 of byte 4. A KeyCode
// ends at 255, which is byte 31, so no code can index past the array.
bool key_is_down(const char (&keymap)[32], KeyCode code) {
    return (static_cast<unsigned char>(keymap[code / 8]) >> (code % 8)) & 1;
}

// The keysym of a hotkey text's key part ("V", "KeyV", "Digit1", "F5", "Space", "PageUp").
KeySym hotkey_keysym(std::string name) {
    // "KeyV" becomes "V" and "Digit1" becomes "1". The size test keeps a bare "Key" whole instead
    // of reducing it to an empty name.
    for (std::string_view prefix : {"Key", "Digit"})
        while (name.size() > prefix.size() && name.starts_with(prefix)) name.erase(0, prefix.size());
    static const std::map<std::string, std::string, std::less<>> names{
        {"Enter", "Return"},        {"Esc", "Escape"},          {"Backspace", "BackSpace"},
        {"PageUp", "Prior"},        {"PageDown", "Next"},       {"ArrowUp", "Up"},
        {"ArrowDown", "Down"},      {"ArrowLeft", "Left"},      {"ArrowRight", "Right"},
        {"Quote", "apostrophe"},    {"Backquote", "grave"},     {"PrintScreen", "Print"},
        {"Numpad0", "KP_0"},        {"Numpad1", "KP_1"},        {"Numpad2", "KP_2"},
        {"Numpad3", "KP_3"},        {"Numpad4", "KP_4"},        {"Numpad5", "KP_5"},
        {"Numpad6", "KP_6"},        {"Numpad7", "KP_7"},        {"Numpad8", "KP_8"},
        {"Numpad9", "KP_9"},
    };
    if (auto it = names.find(name); it != names.end()) name = it->second;
    // Names the table lacks arrive unchanged, so "F5" resolves right here.
    KeySym sym = XStringToKeysym(name.c_str());
    if (sym != NoSymbol) return sym;
    // The second try is for names X spells in lower case: "Space" is unknown to it, "space" is
    // not.
    std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return XStringToKeysym(name.c_str());
}

// The keysym that types one code point.
KeySym keysym_for_code_point(char32_t c) {
    if (c == U'\n') return XK_Return;
    if (c == U'\t') return XK_Tab;
    // In these two ranges the keysym has the same number as the code point, so U+00E9 is keysym
    // 0xE9. Anything else takes the Unicode form below, where U+20AC becomes 0x010020AC.
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return static_cast<KeySym>(c);
    return static_cast<KeySym>(0x01000000u | c);
}

// Ill-formed bytes type as U+FFFD each.
std::vector<char32_t> code_points(std::string_view utf8) {
    std::vector<char32_t> out;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int64_t>(utf8.size());
    for (std::int64_t i = 0; i < length;) {
        UChar32 c = 0;
        // U8_NEXT moves i past the bytes it read, which is why the loop has no step of its own,
        // and leaves c negative for ill-formed input.
        U8_NEXT(bytes, i, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

// Not copyable, because the destructor closes the display and a copy would close it a second time.
class XTestSimulation final : public InputSimulation {
public:
    explicit XTestSimulation(Display* display) : display_(display) {}
    XTestSimulation(const XTestSimulation&) = delete;
    XTestSimulation& operator=(const XTestSimulation&) = delete;

    ~XTestSimulation() override {
        // Keys go up newest first, so a Control+V left half done lets go of V before Control.
        // press() would erase from down_ during this walk, so its announce-and-send pair is
        // repeated here.
        for (auto it = down_.rbegin(); it != down_.rend(); ++it) {
            injected_keys().expect(static_cast<std::uint8_t>(*it), false, std::chrono::steady_clock::now());
            XTestFakeKeyEvent(display_, *it, False, CurrentTime);
        }
        // The server must have handled the releases before the spare codes lose their symbols.
        XSync(display_, False);
        for (auto& [code, sym] : spares_) {
            KeySym none = NoSymbol;
            // Back to no symbol at all, which is the state spare_for() looks for when it picks a
            // code.
            XChangeKeyboardMapping(display_, code, 1, &none, 1);
        }
        XSync(display_, False);
        XCloseDisplay(display_);
    }

    // The event goes into Xlib's output buffer and may wait there until type_text(), click() or
    // the destructor pushes it out. The key stays in down_ until key_up() or the end of the
    // simulation.
    std::expected<void, std::string> key_down(SimKey key) override {
        KeyCode code = XKeysymToKeycode(display_, keysym_of(key));
        if (code == 0) return std::unexpected(std::string("no key code for ") + key_name(key));
        if (!press(code, true)) return std::unexpected(std::string("the display refused the key event for ") + key_name(key));
        return {};
    }

    std::expected<void, std::string> key_up(SimKey key) override {
        KeyCode code = XKeysymToKeycode(display_, keysym_of(key));
        if (code == 0) return std::unexpected(std::string("no key code for ") + key_name(key));
        if (!press(code, false)) return std::unexpected(std::string("the display refused the key event for ") + key_name(key));
        return {};
    }

    std::expected<void, std::string> type_text(std::string_view text) override {
        const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
        // Each character is sent before the next is looked up, so an error part way leaves the
        // earlier ones typed.
        for (char32_t c : code_points(text)) {
            const KeySym sym = keysym_for_code_point(c);
            KeyCode code = XKeysymToKeycode(display_, sym);
            bool shifted = false;
            if (code != 0) {
                // The plain level is tried before the Shift level, so a key with the same symbol
                // on both, such as Space, is typed without Shift. On a US layout "a" matches here
                // and "A" matches the next test.
                if (XkbKeycodeToKeysym(display_, code, 0, 0) == sym) {
                    shifted = false;
                } else if (XkbKeycodeToKeysym(display_, code, 0, 1) == sym && shift != 0) {
                    shifted = true;
                } else {
                    code = 0;  // another group or level: bind a spare key instead
                }
            }
            if (code == 0) {
                auto spare = spare_for(sym);
                if (!spare) return std::unexpected(std::string("no free key code to type the text"));
                code = *spare;
            }
            if (shifted && !press(shift, true)) return std::unexpected(std::string("the display refused a key event"));
            bool ok = press(code, true) && press(code, false);
            // press() stands to the left of && so that Shift is released even when the character
            // itself was refused.
            if (shifted) ok = press(shift, false) && ok;
            if (!ok) return std::unexpected(std::string("the display refused a key event"));
        }
        // This sends what is buffered but does not wait for the server to act on it.
        XFlush(display_);
        return {};
    }

    std::expected<void, std::string> click(std::int32_t x, std::int32_t y) override {
        const int screen = DefaultScreen(display_);
        if (DisplayWidth(display_, screen) <= 0 || DisplayHeight(display_, screen) <= 0)
            return std::unexpected(std::string("could not get the dimensions of the screen"));
        // The position is absolute on the screen, and button 1 is the left one. The motion comes
        // first because a button event lands wherever the pointer is.
        bool ok = XTestFakeMotionEvent(display_, screen, x, y, CurrentTime) &&
                  XTestFakeButtonEvent(display_, 1, True, CurrentTime) &&
                  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        // Waits until the server has processed the click, so the caller can go on from its effect
        // on the pointer.
        XSync(display_, False);
        if (!ok) return std::unexpected(std::string("the display refused the click"));
        return {};
    }

private:
    bool press(KeyCode code, bool down) {
        // Told to the key watch first, so our own keys never count as the user's.
        injected_keys().expect(static_cast<std::uint8_t>(code), down, std::chrono::steady_clock::now());
        if (!XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime)) return false;
        // The list changes after the request was accepted, so the destructor releases just the
        // keys that really went down.
        if (down) {
            down_.push_back(code);
        } else if (auto it = std::ranges::find(down_, code); it != down_.end()) {
            down_.erase(it);
        }
        return true;
    }

    // A key code with no symbols, bound to `sym` until the simulation ends (one per symbol, so
    // a client that reads the map late still sees each character's own binding).
    std::optional<KeyCode> spare_for(KeySym sym) {
        for (auto& [code, bound] : spares_)
            if (bound == sym) return code;
        int min_code = 0;
        int max_code = 0;
        XDisplayKeycodes(display_, &min_code, &max_code);
        int per_code = 0;
        KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(min_code), max_code - min_code + 1, &per_code);
        if (!map) return std::nullopt;
        std::optional<KeyCode> found;
        // Searches from the highest code down for one whose whole row is empty.
        for (int code = max_code; code >= min_code && !found; --code) {
            if (std::ranges::any_of(spares_, [code](const auto& s) { return s.first == code; })) continue;
            // The map is a flat table with per_code symbols for each code: with min_code 8 and
            // per_code 7, code 10 starts at entry 14.
            const KeySym* syms = map + (code - min_code) * per_code;
            if (std::all_of(syms, syms + per_code, [](KeySym s) { return s == NoSymbol; }))
                found = static_cast<KeyCode>(code);
        }
        XFree(map);
        if (!found) return std::nullopt;
        // The symbol sits on both the plain and the Shift level, so it comes out the same
        // whichever applies.
        KeySym both[2] = {sym, sym};
        XChangeKeyboardMapping(display_, *found, 2, both, 1);
        // The new binding has to be in place before the caller sends an event with this code.
        XSync(display_, False);
        spares_.emplace_back(*found, sym);
        return found;
    }

    Display* display_;
    // In order of pressing, which the destructor relies on.
    std::vector<KeyCode> down_;
    std::vector<std::pair<KeyCode, KeySym>> spares_;
};

}  // namespace

X11Input::~X11Input() {
    std::lock_guard lock(state_mutex_);
    if (state_display_) XCloseDisplay(state_display_);
}

std::expected<std::unique_ptr<InputSimulation>, std::string> X11Input::simulation() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::unexpected(std::string("cannot open the display"));
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        XCloseDisplay(display);
        return std::unexpected(std::string("the display has no XTest extension"));
    }
    // From here the simulation closes the display; the failure path above has to do it by hand.
    return std::make_unique<XTestSimulation>(display);
}

std::expected<std::unique_ptr<InputPass>, std::string> X11Input::input_pass() { return open_input_pass(); }

// True if a modifier key or one of the named keys is down, so an empty list still asks about
// modifiers. One keymap snapshot serves every test.
bool X11Input::keys_held(std::span<const std::string> keys) {
    std::lock_guard lock(state_mutex_);
    // A failed open leaves the pointer null, so the next call tries again; meanwhile the answer is
    // false.
    if (!state_display_) state_display_ = XOpenDisplay(nullptr);
    if (!state_display_) return false;
    char keymap[32] = {};
    XQueryKeymap(state_display_, keymap);
    bool held = false;
    if (XModifierKeymap* modifiers = XGetModifierMapping(state_display_)) {
        // The modifier map has 8 rows of max_keypermod codes, with 0 for an unused slot. This
        // tests keys being pressed, so Caps Lock that is merely switched on does not count.
        for (int i = 0; i < 8 * modifiers->max_keypermod && !held; ++i) {
            KeyCode code = modifiers->modifiermap[i];
            if (code != 0 && key_is_down(keymap, code)) held = true;
        }
        XFreeModifiermap(modifiers);
    }
    for (const auto& key : keys) {
        if (held) break;
        KeySym sym = hotkey_keysym(key);
        // A name X does not know is passed over and does not count as held.
        if (sym == NoSymbol) continue;
        KeyCode code = XKeysymToKeycode(state_display_, sym);
        if (code != 0 && key_is_down(keymap, code)) held = true;
    }
    return held;
}

}  // namespace platform::x11
