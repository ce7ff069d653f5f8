#pragma once
// System-wide hotkeys as a capability of the Framework port: a key combination is grabbed
// for the whole desktop, and its presses and releases come back on the main thread.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>

namespace platform {

// Modifier bits of a key combination.
namespace shortcut_modifier {
inline constexpr std::uint32_t shift = 1;
inline constexpr std::uint32_t control = 2;
inline constexpr std::uint32_t alt = 4;
inline constexpr std::uint32_t super = 8;
}  // namespace shortcut_modifier

// The keys a hotkey can end in. Letters and digits carry their ASCII code; the values are
// part of the stored comparison form, so existing ones never change.
enum class ShortcutKey : std::uint32_t {
    Digit0 = '0', Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    A = 'A', B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    F1 = 0x100, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24,
    Space = 0x200, Enter, Tab, Escape, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
    ArrowUp, ArrowDown, ArrowLeft, ArrowRight, PrintScreen, Pause,
    Minus = 0x300, Equal, BracketLeft, BracketRight, Backslash, Semicolon, Quote, Comma, Period,
    Slash, Backquote,
    Numpad0 = 0x400, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
    NumpadAdd, NumpadSubtract, NumpadMultiply, NumpadDivide, NumpadDecimal, NumpadEnter,
    AudioVolumeMute = 0x500, AudioVolumeDown, AudioVolumeUp, MediaPlayPause, MediaStop,
    MediaTrackNext, MediaTrackPrevious,
};

// Modifiers (shortcut_modifier bits) and one key; the key is a ShortcutKey value.
struct KeyCombination {
    std::uint32_t modifiers = 0;
    std::uint32_t key = 0;
    bool operator==(const KeyCombination&) const = default;
};

// Each registration gets its own id, never reused while the program runs.
using ShortcutId = std::uint32_t;

struct GrabError {
    enum class Kind : std::uint8_t {
        Taken,      // another program holds the combination
        Duplicate,  // this program holds it already, under another registration
        Invalid,    // the keyboard has no such key, or the display refused for another reason
    };
    Kind kind = Kind::Invalid;
    std::string text;  // the sentence shown in messages and logs
};

enum class ShortcutState : std::uint8_t { Pressed, Released };

// Called on the main thread with the registration's id. A press comes once per physical press
// (auto-repeat does not repeat it); its release comes by the key alone, whatever the modifiers
// are by then.
using ShortcutHandler = std::function<void(ShortcutId, ShortcutState)>;

class GlobalShortcuts {
public:
    virtual ~GlobalShortcuts() = default;
    // The one receiver of presses and releases; replaces an earlier one. Main thread.
    virtual void set_handler(ShortcutHandler handler) = 0;
    // Grabs the combination for the whole desktop. With `press_only` the keyboard is handed
    // back at each press, so input sent right after reaches the focused application; no
    // release is reported then. Main thread only.
    virtual std::expected<ShortcutId, GrabError> register_shortcut(const KeyCombination& keys,
                                                                   bool press_only) = 0;
    // Releases one registration; an unknown id does nothing. Main thread only.
    virtual void unregister_shortcut(ShortcutId id) = 0;
    // Releases every registration. Main thread only.
    virtual void unregister_all() = 0;
};

}  // namespace platform
