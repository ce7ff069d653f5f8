#pragma once
// Capture of what the computer plays on its default output, as raw packets in the output's
// own format. One stream belongs to the thread that opened it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace platform {

enum class SampleFormat : std::uint8_t {
    F32,  // 32-bit float
    I16,
    I24,  // 3 bytes, little-endian, signed
    I32,
};

struct PlaybackFormat {
    std::uint16_t channels = 0;
    std::uint16_t bytes_per_sample = 0;
    std::uint32_t rate = 0;  // Hz
    SampleFormat format = SampleFormat::F32;
    bool operator==(const PlaybackFormat&) const = default;
};

// One captured packet, interleaved little-endian frames. `data` null is a hole of `bytes`
// bytes the device had nothing for: silence of that length.
struct PlaybackPacket {
    const std::uint8_t* data = nullptr;
    std::size_t bytes = 0;
};

class PlaybackStream {
public:
    virtual ~PlaybackStream() = default;
    virtual PlaybackFormat format() const = 0;
    // Hands every packet captured by now to `on_packet`, in order, and returns. An error is
    // the loss of the device (its reason, for the log); the stream is of no more use then.
    virtual std::expected<void, std::string> drain(const std::function<void(const PlaybackPacket&)>& on_packet) = 0;
};

class PlaybackAudio {
public:
    virtual ~PlaybackAudio() = default;
    // Starts capturing the default output. Its waits are bounded and end early once `stop`
    // is set. The error is a short reason for the log.
    virtual std::expected<std::unique_ptr<PlaybackStream>, std::string> open_playback_capture(
        const std::atomic<bool>& stop) = 0;
};

}  // namespace platform
