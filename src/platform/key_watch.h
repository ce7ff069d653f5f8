#pragma once
// The low-level key watch of the Desktop port: every key going down or up anywhere on the
// desktop, whoever has the focus or a grab, and a hold on Space that lets a client keep one
// Space press (with its repeats and release) from the focused application.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace platform {

// The keys the dictation key cares about; every other key is Other. The first four are the
// hook keys.
enum class WatchedKey : std::uint8_t {
    RightAlt = 0,
    RightWin = 1,
    RightCtrl = 2,
    RightShift = 3,
    LeftShift,
    LeftCtrl,
    LeftAlt,
    LeftWin,
    Space,
    Other,
};

// Told what the watch sees. Every call comes on the watch's own thread and must answer at
// once: no waiting, no input or output.
class KeyWatchClient {
public:
    virtual ~KeyWatchClient() = default;
    // The keys already down when the watch begins.
    virtual void keys_down_at_start(std::span<const WatchedKey> keys) = 0;
    // A key went down or up; the key itself always reaches the focused application. Space
    // presses caught by the Space hold come through on_held_space instead. Keys this program
    // simulates itself (registered in injected_keys) are left out; every other simulated key,
    // such as another program's XTest input, counts like the user's.
    virtual void on_key(WatchedKey key, bool down) = 0;
    // The hook key for which the watch should hold Space now, or none. Read after each key
    // and after a wake.
    virtual std::optional<WatchedKey> space_hold() = 0;
    // A Space press caught by the hold, seen before anyone else: true keeps it, its repeats
    // and its release from the focused application; false hands it on.
    virtual bool on_held_space() = 0;
    // The display would not give the Space hold (another program grabs that Space).
    virtual void on_space_hold_refused() = 0;
};

class KeyWatch {
public:
    virtual ~KeyWatch() = default;
    // Watches on the calling thread for as long as the display lasts. `on_started` runs once
    // the watch receives events. The error says why it could not begin or why it ended.
    virtual std::expected<void, std::string> run(KeyWatchClient& client, std::function<void()> on_started) = 0;
    // Makes a running watch read space_hold() again now. Any thread.
    virtual void wake() = 0;
};

}  // namespace platform
