#pragma once
// The shared state of visit recording: the visit's status and clock, the last note, and the
// running capture of the computer's playback audio. One record per program, registered idle
// at start-up.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/locked.h"

namespace tavo {

enum class VisitStatus : std::uint8_t {
    Idle = 0,
    Starting = 1,
    Recording = 2,
    Saving = 3,
    Processing = 4,  // the engine reported uploading, waiting or writing
};

struct VisitRecording {
    // Wall-clock milliseconds since 1970 when the current stretch began; absent while the
    // clock stands.
    std::optional<std::uint64_t> running_since;
    std::uint64_t elapsed_ms = 0;  // recorded before running_since
    VisitStatus status = VisitStatus::Idle;
    bool paused = false;  // meaningful while recording
    std::uint64_t id = 0;  // command id of the current or last visit
    std::uint64_t next_id = 1;
    // The dictation key while it serves visits: held now, and another key pressed during the hold.
    bool key_down = false;
    bool other_key = false;
    bool operator==(const VisitRecording&) const = default;
};

// A running playback-audio capture: the flag its thread polls to stop, and the capture's own
// handle, which the capture module fills and the record only keeps (stopping sets the flag
// and waits for the thread through it).
struct CallAudioHandle {
    std::shared_ptr<std::atomic<bool>> stop_flag = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<void> capture;
};

struct CallAudio {
    std::uint64_t visit_id = 0;
    CallAudioHandle handle;
};

// The application that was in front when the visit stopped.
struct NoteTarget {
    bool valid = false;
    std::uint32_t pid = 0;
    bool operator==(const NoteTarget&) const = default;
};

struct VisitState {
    platform::Locked<VisitRecording> recording;
    // The last visit note, kept for pasting only when it has no values to verify.
    platform::Locked<std::optional<std::string>> note_text;
    // The service's visit id of the last note or visit error.
    platform::Locked<std::optional<std::string>> note_visit_id;
    platform::Locked<std::optional<CallAudio>> call_audio;
    // When the engine last sent a visit event; cleared at each visit start.
    platform::Locked<std::optional<std::chrono::steady_clock::time_point>> engine_heard_at;
    platform::Locked<NoteTarget> note_target;
    // The signed-in account may record visits.
    std::atomic<bool> visit_mode{false};
    // The visit type captured at the start: 0 in person, 1 virtual, 2 phone.
    std::atomic<std::uint8_t> visit_audio{0};
};

}  // namespace tavo
