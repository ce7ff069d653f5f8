/*
 * Presses key chords and clicks for the paste and fill paths. A request comes in on a worker
 * thread, passes through run_input_on_main, which checks held keys and the front process as asked,
 * and then one of the *_worker functions presses on the main thread. Errors come back as text:
 * chords built with wrap set carry the "Keyboard simulation failed: " prefix, the others pass the
 * simulation's own text on. wait_modifiers_up blocks its caller by polling.
 */
#include "emr/paste_keys.h"

#include <cmath>
#include <limits>

#include "emr/paste_clock.h"
#include "emr/sections.h"
#include "emr/window_info.h"
#include "platform/framework.h"
#include "settings/hotkey_label.h"

namespace tavo {
namespace {

using namespace std::chrono_literals;
using platform::SimKey;
using Outcome = std::expected<void, std::string>;

// The limit is tested after each look at the keys. With sleeps of exactly 15 ms, the look at 2490
// ms still leads to another sleep and the one at 2505 ms is the last.
constexpr auto modifiers_limit = 2500ms;
constexpr auto modifiers_poll = 15ms;

std::unexpected<std::string> keyboard_failed(const std::string& why) {
    return std::unexpected("Keyboard simulation failed: " + why);
}

Outcome control_chord(platform::InputSimulation& sim, SimKey key) {
    if (auto down = sim.key_down(SimKey::Control); !down) return down;
    Outcome middle = sim.key_down(key);
    // A key that never went down is not released, but its error is kept while Control comes up: a
    // Control left down would turn the user's next typing into shortcuts.
    if (middle) middle = sim.key_up(key);
    if (auto up = sim.key_up(SimKey::Control); !up) return up;
    return middle;
}

Outcome single_key(platform::InputSimulation& sim, SimKey key) {
    if (auto down = sim.key_down(key); !down) return down;
    return sim.key_up(key);
}

// A chord on a fresh simulation; `wrap` gives failures the paste paths' sentence.
Outcome chord(platform::Input& input, bool wrap, const std::function<Outcome(platform::InputSimulation&)>& keys) {
    auto sim = input.simulation();
    if (!sim) return wrap ? keyboard_failed(sim.error()) : std::unexpected(sim.error());
    Outcome result = keys(**sim);
    if (!result && wrap) return keyboard_failed(result.error());
    return result;
}

}  // namespace

Outcome ctrl_v_worker(platform::Input& input) {
    return chord(input, true, [](auto& sim) { return control_chord(sim, SimKey::V); });
}

Outcome press_key_worker(platform::Input& input, PressKey key) {
    return chord(input, true, [key](auto& sim) {
        switch (key) {
            case PressKey::Undo: return control_chord(sim, SimKey::Z);
            case PressKey::Copy: return control_chord(sim, SimKey::C);
            case PressKey::Delete: break;
        }
        // Delete leaves the switch and is pressed alone, without Control.
        return single_key(sim, SimKey::Delete);
    });
}

Outcome ctrl_end_worker(platform::Input& input) {
    return chord(input, false, [](auto& sim) { return control_chord(sim, SimKey::End); });
}

Outcome ctrl_home_worker(platform::Input& input) {
    return chord(input, false, [](auto& sim) { return control_chord(sim, SimKey::Home); });
}

Outcome click_worker(platform::Input& input, double x, double y) {
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    // Tested before rounding, because converting a number beyond 32 bits gives no usable point.
    // NaN compares false with both limits, so only isfinite catches it.
    if (!std::isfinite(x) || !std::isfinite(y) || x < low || x > high || y < low || y > high)
        return std::unexpected(std::string("the click point is outside the screen"));
    auto px = static_cast<std::int32_t>(std::lround(x));
    auto py = static_cast<std::int32_t>(std::lround(y));
    return chord(input, false, [px, py](auto& sim) { return sim.click(px, py); });
}

Outcome run_input_on_main(const App& app, std::chrono::milliseconds deadline, std::string_view timeout_text,
                          InputWorker worker, const ChordChecks& checks) {
    // This wait runs on the calling thread and before the deadline starts, so with chord_deadline
    // a call can take about 2.5 s plus 3 s.
    if (checks.keys_up && !wait_modifiers_up(app, checks.hotkey_keys)) return std::unexpected(std::string(keys_held_text));
    // The job owns copies of app, checks and worker, because the caller may have timed out and
    // returned while it is still queued.
    auto result = platform::run_on_main_and_wait_for<Outcome>(
        app.fw(), deadline, [app, checks, worker = std::move(worker)]() -> Outcome {
            platform::Input& input = app.desk().input();
            // The keys can go down again between the wait above and the job's turn on the main
            // thread.
            if (checks.keys_up && input.keys_held(checks.hotkey_keys))
                return std::unexpected(std::string(keys_held_text));
            if (checks.expected_pid && foreground_process_id(app) != checks.expected_pid)
                return std::unexpected(std::string(focus_moved_text));
            return worker(input);
        });
    // An empty outer result means the job did not run in time; the inner one is the outcome of the
    // checks or of the worker.
    if (!result) return std::unexpected(std::string(timeout_text));
    return *result;
}

Outcome send_paste_keys(const App& app, std::chrono::milliseconds deadline, std::optional<std::uint32_t> expected_pid) {
    return run_input_on_main(app, deadline, "Paste timed out", ctrl_v_worker, ChordChecks{.expected_pid = expected_pid});
}

Outcome press_key_on_main(const App& app, PressKey key, std::chrono::milliseconds deadline,
                          std::optional<std::uint32_t> expected_pid) {
    return run_input_on_main(app, deadline, "Key press timed out",
                             [key](platform::Input& input) { return press_key_worker(input, key); },
                             ChordChecks{.expected_pid = expected_pid});
}

std::vector<std::string> hotkey_main_keys(std::string_view hotkey) {
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (start <= hotkey.size()) {
        std::size_t plus = hotkey.find('+', start);
        // The last part runs to the end of the text. "Ctrl+V" has size 6: the first pass takes
        // "Ctrl" and sets start to 5, the second takes "V" and sets it to 7, which ends the loop.
        if (plus == std::string_view::npos) plus = hotkey.size();
        std::string_view part = trim_note_space(hotkey.substr(start, plus - start));
        start = plus + 1;
        if (part.empty()) continue;
        const std::string label = hotkey_label_part(part);
        if (label == "Ctrl" || label == "Alt" || label == "Shift" || label == "Win") continue;
        // The part is kept as it was written; its label only serves to recognise modifiers.
        keys.emplace_back(part);
    }
    return keys;
}

bool wait_modifiers_up(const App& app, std::span<const std::string> hotkey_keys) {
    auto& clock = paste_clock();
    const auto start = clock.now();
    for (;;) {
        // Looking before the first sleep lets a press with no keys held go on without delay.
        if (!app.desk().input().keys_held(hotkey_keys)) return true;
        if (clock.now() - start > modifiers_limit) return false;
        clock.sleep(modifiers_poll);
    }
}

}  // namespace tavo
