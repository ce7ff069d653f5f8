#pragma once
// Playback capture on the sound server (PulseAudio, or PipeWire's pulse server): the monitor
// source of the default sink, on a main loop and context of the capturing thread alone.
#include "platform/playback_audio.h"

namespace platform::x11 {

class PulsePlayback final : public PlaybackAudio {
public:
    std::expected<std::unique_ptr<PlaybackStream>, std::string> open_playback_capture(
        const std::atomic<bool>& stop) override;
};

}  // namespace platform::x11
