#include "dictation/system_audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "emr/base64_text.h"

namespace tavo {
namespace {

std::size_t bytes_of(platform::SampleFormat format) {
    switch (format) {
        case platform::SampleFormat::I16: return 2;
        case platform::SampleFormat::I24: return 3;
        case platform::SampleFormat::I32:
        case platform::SampleFormat::F32: return 4;
    }
    return 4;
}

float sample_at(platform::SampleFormat format, const std::uint8_t* p) {
    switch (format) {
        case platform::SampleFormat::I16: {
            const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
            return static_cast<float>(v) * 0x1p-15f;
        }
        case platform::SampleFormat::I24: {
            std::uint32_t u = p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
            if (u & 0x800000u) u |= 0xFF000000u;
            return static_cast<float>(static_cast<std::int32_t>(u)) * 0x1p-23f;
        }
        case platform::SampleFormat::I32: {
            const std::uint32_t u = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
            return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(u)) * 0x1p-31);
        }
        case platform::SampleFormat::F32: {
            const std::uint32_t u = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
            float f;
            std::memcpy(&f, &u, sizeof f);
            return f;
        }
    }
    return 0.0f;
}

// Sleeps `total` in short steps; false when the stop flag came meanwhile.
bool pause_unless_stopped(std::chrono::milliseconds total, const std::atomic<bool>& stop) {
    const auto until = std::chrono::steady_clock::now() + total;
    for (;;) {
        if (stop.load()) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(10)));
    }
}

}  // namespace

std::vector<float> packet_to_mono(const platform::PlaybackFormat& format, const platform::PlaybackPacket& packet) {
    const std::size_t b = bytes_of(format.format);
    const std::size_t c = std::max<std::size_t>(1, format.channels);
    const std::size_t frames = packet.bytes / (b * c);
    std::vector<float> out(frames, 0.0f);
    if (!packet.data) return out;
    for (std::size_t f = 0; f < frames; ++f) {
        const std::uint8_t* frame = packet.data + f * b * c;
        double sum = 0;
        for (std::size_t ch = 0; ch < c; ++ch) sum += sample_at(format.format, frame + ch * b);
        out[f] = static_cast<float>(sum / static_cast<double>(c));
    }
    return out;
}

std::int16_t pcm16_sample(float x) {
    if (!std::isfinite(x)) return 0;
    const double scaled = std::round(static_cast<double>(std::clamp(x, -1.0f, 1.0f)) * 32767.0);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

std::string pcm16_base64(std::span<const std::int16_t> samples) {
    std::string bytes(samples.size() * 2, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto u = static_cast<std::uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<char>(u & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(u >> 8);
    }
    return base64_text(bytes);
}

void call_audio_relay(RelaySink& sink, std::uint32_t rate, std::span<const float> samples) {
    const std::size_t chunk = std::max<std::size_t>(1, rate / 10);
    if (!sink.rate_known || sink.rate != rate) {
        sink.pending.clear();
        sink.rate = rate;
        sink.rate_known = true;
    }
    sink.pending.reserve(chunk);
    for (float x : samples) {
        sink.pending.push_back(pcm16_sample(x));
        if (sink.pending.size() < chunk) continue;
        if (sink.send) sink.send(rate, sink.pending);
        sink.pending.clear();
    }
}

void call_audio_capture(platform::PlaybackAudio& device, const std::atomic<bool>& stop, const CaptureStarted& started,
                        RelaySink& sink, const CaptureStopped& stopped, const CaptureTiming& timing) {
    auto opened = device.open_playback_capture(stop);
    if (!opened) {
        started(std::unexpected(opened.error()));
        return;
    }
    started({});
    std::unique_ptr<platform::PlaybackStream> stream = std::move(*opened);
    int attempts = 0;
    const auto relay = [&](const platform::PlaybackPacket& packet) {
        const platform::PlaybackFormat format = stream->format();
        const std::vector<float> mono = packet_to_mono(format, packet);
        call_audio_relay(sink, format.rate, mono);
    };
    while (!stop.load()) {
        std::this_thread::sleep_for(timing.poll);
        if (stop.load()) break;
        auto drained = stream->drain(relay);
        if (drained) continue;

        const std::string kept = drained.error();
        stream.reset();
        const auto lost_at = std::chrono::steady_clock::now();
        while (!stream && attempts < timing.reopen_attempts) {
            if (stop.load()) return;
            ++attempts;
            if (!pause_unless_stopped(timing.reopen_pause, stop)) return;
            if (auto again = device.open_playback_capture(stop)) stream = std::move(*again);
        }
        if (stop.load()) return;
        if (!stream) {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lost_at).count();
            stopped(fmt::format("output device lost: {} (after {} ms)", kept, ms));
            return;
        }
    }
}

}  // namespace tavo
