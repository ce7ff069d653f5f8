#pragma once
// Input for one EMR Assist pass: a connection of its own, used by the pass's thread alone, so
// every event is sent from that thread and checked there. Planned typing binds spare key codes
// for characters the layout lacks and clears them again before `type_text` returns.
#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

enum class PassKey : std::uint8_t { Enter, Tab, Escape, Backspace };

// What a refused or failed event says, and a pass without input too.
inline constexpr std::string_view input_refused_text = "Input was refused by the desktop (locked screen?)";

// A typing run cut short by the stop flag.
struct TypingStopped {
    bool operator==(const TypingStopped&) const = default;
};
// Nothing, stopped, or the sentence saying why typing was refused or ended.
using TypingResult = std::expected<void, std::variant<TypingStopped, std::string>>;

struct PointerPosition {
    double x = 0;
    double y = 0;
};

class InputPass {
public:
    virtual ~InputPass() = default;
    // A key down and up.
    virtual std::expected<void, std::string> press_key(PassKey key) = 0;
    // Sends the pointer to root pixel (x, y); it does not wait for it to arrive.
    virtual std::expected<void, std::string> move_pointer(std::int32_t x, std::int32_t y) = 0;
    virtual std::optional<PointerPosition> pointer_position() = 0;
    // The left button.
    virtual std::expected<void, std::string> left_button(bool down) = 0;
    // One wheel notch per step, each pressed and released; positive scrolls down.
    virtual std::expected<void, std::string> wheel(int notches) = 0;
    // The process of the topmost shown window at the point; none without one or its process.
    virtual std::optional<std::uint32_t> process_at_point(std::int32_t x, std::int32_t y) = 0;
    // Whether an Escape key is down now.
    virtual bool escape_held() = 0;
    // Types every code point as key events planned from the live keyboard map, looking at
    // `stop` before each one; the window in front must stay the one in front at the start.
    virtual TypingResult type_text(const std::atomic<bool>& stop, std::u32string_view text) = 0;
};

}  // namespace platform
