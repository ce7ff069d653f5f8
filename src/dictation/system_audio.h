#pragma once
// The capture of the computer's playback audio during a virtual visit: each packet mixed to
// mono, relayed as 100 ms chunks of 16-bit samples, and the device reopened when it goes.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/playback_audio.h"

namespace tavo {

// The packet's frames as mono values: the channels of each frame averaged. Bytes past the
// last whole frame are ignored; a hole gives silence of its length.
std::vector<float> packet_to_mono(const platform::PlaybackFormat& format, const platform::PlaybackPacket& packet);

// -1..1 to a 16-bit sample, rounded half away from zero; not a finite number is silence.
std::int16_t pcm16_sample(float x);

// The samples as little-endian 16-bit values in standard Base64 with padding.
std::string pcm16_base64(std::span<const std::int16_t> samples);

// The capture thread's relay of one visit: the chunk being filled and the rate it belongs to.
struct RelaySink {
    std::uint64_t visit_id = 0;
    std::uint32_t rate = 0;
    bool rate_known = false;
    std::vector<std::int16_t> pending;
    // Each completed chunk, in order.
    std::function<void(std::uint32_t rate, const std::vector<std::int16_t>& chunk)> send;
};

// Appends a packet's samples; every chunk of max(1, rate / 10) samples it completes is sent.
// A new rate starts a new chunk and drops what was pending at the old one.
void call_audio_relay(RelaySink& sink, std::uint32_t rate, std::span<const float> samples);

struct CaptureTiming {
    std::chrono::milliseconds poll{10};
    std::chrono::milliseconds reopen_pause{300};
    int reopen_attempts = 30;  // in the whole capture
};

using CaptureStarted = std::function<void(std::expected<void, std::string>)>;
using CaptureStopped = std::function<void(const std::string& reason)>;

// Body of the thread "tavo-call-audio": opens the capture and reports that (or why not) through
// `started`, then drains it every poll into the sink until `stop` is set. A lost device is
// reopened after a pause, at most `reopen_attempts` times in all; giving up calls `stopped`
// with "output device lost: {} (after {} ms)". Ending on the stop flag reports nothing.
void call_audio_capture(platform::PlaybackAudio& device, const std::atomic<bool>& stop, const CaptureStarted& started,
                        RelaySink& sink, const CaptureStopped& stopped, const CaptureTiming& timing = {});

}  // namespace tavo
