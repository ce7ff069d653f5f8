#pragma once
// Simulated keyboard and mouse input, and the live key state, as a capability of the
// Desktop port.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/input_pass.h"

namespace platform {

// The keys the paste and fill paths press.
enum class SimKey : std::uint8_t { Control, V, Z, C, Delete, End, Home };

// One simulation: a short run of key and pointer events. Ending it releases every key it
// still holds and waits until the display has taken the events.
class InputSimulation {
public:
    virtual ~InputSimulation() = default;
    // Errors are the simulation's own sentence, e.g. when the keyboard map has no such key.
    virtual std::expected<void, std::string> key_down(SimKey key) = 0;
    virtual std::expected<void, std::string> key_up(SimKey key) = 0;
    // Types UTF-8 text as key events planned from the live keyboard map.
    virtual std::expected<void, std::string> type_text(std::string_view text) = 0;
    // Moves the pointer to root-window pixel (x, y) and clicks the left button there.
    virtual std::expected<void, std::string> click(std::int32_t x, std::int32_t y) = 0;
};

class Input {
public:
    virtual ~Input() = default;
    // A fresh simulation for one chord or click.
    virtual std::expected<std::unique_ptr<InputSimulation>, std::string> simulation() = 0;
    // The input of one EMR Assist pass, for the calling thread alone.
    virtual std::expected<std::unique_ptr<InputPass>, std::string> input_pass() = 0;
    // Whether a key is down now that the keyboard's modifier map names (Shift, Control, Alt,
    // Super, the level-3 shift, ...) or one of `keys`, written as the key of a hotkey text
    // ("V", "KeyV", "F5", "Space"). Callable from any thread.
    virtual bool keys_held(std::span<const std::string> keys) = 0;
};

}  // namespace platform
