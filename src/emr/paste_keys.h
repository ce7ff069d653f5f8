#pragma once
// Key chords and clicks for the paste and fill paths. Each chord runs on the main thread
// with a fresh simulation while the requesting worker waits with a deadline; a chord whose
// waiter gave up is never pressed, so a late Ctrl+V cannot land in another window.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "shell/app.h"

namespace tavo {

enum class PressKey { Undo, Copy, Delete };

inline constexpr std::chrono::milliseconds chord_deadline{3000};

// Main-thread workers, one simulation each. For Control chords: a failed Control press stops
// the chord; otherwise Control is always released, and a release error wins over an error of
// the middle key.
std::expected<void, std::string> ctrl_v_worker(platform::Input& input);
std::expected<void, std::string> press_key_worker(platform::Input& input, PressKey key);
std::expected<void, std::string> ctrl_end_worker(platform::Input& input);
std::expected<void, std::string> ctrl_home_worker(platform::Input& input);
// Clicks at a root-window point (physical pixels, rounded half away from zero).
std::expected<void, std::string> click_worker(platform::Input& input, double x, double y);

using InputWorker = std::function<std::expected<void, std::string>(platform::Input&)>;

// The error of a chord refused because keys stayed held: with Shift down a click and Ctrl+End
// select, and Ctrl with Alt down is Ctrl+Alt+V, the paste hotkey.
inline constexpr std::string_view keys_held_text = "Keys were held down, so nothing more was pasted.";

// The error of a chord refused because another process came to the front after the caller
// checked it: the keys would land in the wrong application.
inline constexpr std::string_view focus_moved_text = "Another application came to the front, so nothing was pressed.";

// What the one chord worker checks before it presses. Other checks of the chord paths join here.
struct ChordChecks {
    // Wait (on the calling worker) for the modifier keys and `hotkey_keys` to be up, and look
    // once more on the main thread right before pressing; still held: `keys_held_text`.
    bool keys_up = false;
    std::vector<std::string> hotkey_keys = {};
    // The process whose window must be in front right before the first key; another (or none):
    // `focus_moved_text` and nothing is pressed.
    std::optional<std::uint32_t> expected_pid = std::nullopt;
};

// Runs `worker` on the main thread and waits up to `deadline`; `timeout_text` when it did not
// run in time (the worker is then dropped without running).
std::expected<void, std::string> run_input_on_main(const App& app, std::chrono::milliseconds deadline,
                                                   std::string_view timeout_text, InputWorker worker,
                                                   const ChordChecks& checks = {});

// Ctrl+V on the main thread: "Paste timed out" after the deadline. With `expected_pid`, only
// while that process is in front.
std::expected<void, std::string> send_paste_keys(const App& app, std::chrono::milliseconds deadline = chord_deadline,
                                                 std::optional<std::uint32_t> expected_pid = std::nullopt);

// Undo, Copy or Delete on the main thread: "Key press timed out" after the deadline.
std::expected<void, std::string> press_key_on_main(const App& app, PressKey key,
                                                   std::chrono::milliseconds deadline = chord_deadline,
                                                   std::optional<std::uint32_t> expected_pid = std::nullopt);

// The keys of a hotkey text other than its modifiers: "Control+Alt+V" gives {"V"}.
std::vector<std::string> hotkey_main_keys(std::string_view hotkey);

// Waits until no modifier key (as the keyboard's modifier map names them) and none of
// `hotkey_keys` is down: true once they are all up, false when some are still held after
// 2.5 s. While a grabbed hotkey's key is down the keyboard goes to the grabbing client (us),
// so a Ctrl+V sent then would come back to this program.
bool wait_modifiers_up(const App& app, std::span<const std::string> hotkey_keys = {});

}  // namespace tavo
