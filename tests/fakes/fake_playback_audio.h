#pragma once
// Playback capture scripted by the test: each open takes the next scripted answer (a stream of
// drains, or an open failure); each drain of a stream takes its next step (packets, holes, or
// the loss of the device). A stream whose steps run out drains nothing. Every open and every
// closed stream is counted, from any thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <variant>
#include <vector>

#include "platform/playback_audio.h"

namespace fakes {

struct PlaybackHole {
    std::size_t bytes = 0;
};
using PlaybackChunk = std::variant<std::vector<std::uint8_t>, PlaybackHole>;

// One drain: its packets, then the loss text when the device goes during it.
struct PlaybackDrain {
    std::vector<PlaybackChunk> packets;
    std::string lost;
};

struct ScriptedPlayback {
    platform::PlaybackFormat format;
    std::deque<PlaybackDrain> drains;
};

class FakePlaybackAudio : public platform::PlaybackAudio {
public:
    struct Answer {
        std::string error;  // an open failure when not empty
        ScriptedPlayback stream;
    };

    void script_stream(ScriptedPlayback stream) {
        std::lock_guard lock(mutex_);
        answers_.push_back({{}, std::move(stream)});
    }
    void script_failure(std::string error) {
        std::lock_guard lock(mutex_);
        answers_.push_back({std::move(error), {}});
    }
    // The open waits until the test lets it go (or stop is set), as a slow device would.
    void hold_opens(bool hold) { holding_.store(hold); }

    int opens() const { return opens_.load(); }
    int closed() const { return closed_->load(); }

    std::expected<std::unique_ptr<platform::PlaybackStream>, std::string> open_playback_capture(
        const std::atomic<bool>& stop) override {
        while (holding_.load() && !stop.load()) std::this_thread::yield();
        ++opens_;
        Answer answer;
        {
            std::lock_guard lock(mutex_);
            if (answers_.empty()) return std::unexpected(std::string("no output device"));
            answer = std::move(answers_.front());
            answers_.pop_front();
        }
        if (!answer.error.empty()) return std::unexpected(answer.error);
        return std::make_unique<Stream>(std::move(answer.stream), closed_);
    }

private:
    class Stream : public platform::PlaybackStream {
    public:
        Stream(ScriptedPlayback script, std::shared_ptr<std::atomic<int>> closed)
            : script_(std::move(script)), closed_(std::move(closed)) {}
        ~Stream() override { ++*closed_; }
        platform::PlaybackFormat format() const override { return script_.format; }
        std::expected<void, std::string> drain(
            const std::function<void(const platform::PlaybackPacket&)>& on_packet) override {
            if (script_.drains.empty()) return {};
            PlaybackDrain step = std::move(script_.drains.front());
            script_.drains.pop_front();
            for (const PlaybackChunk& chunk : step.packets) {
                if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&chunk))
                    on_packet({bytes->data(), bytes->size()});
                else
                    on_packet({nullptr, std::get<PlaybackHole>(chunk).bytes});
            }
            if (!step.lost.empty()) return std::unexpected(step.lost);
            return {};
        }

    private:
        ScriptedPlayback script_;
        std::shared_ptr<std::atomic<int>> closed_;
    };

    std::mutex mutex_;
    std::deque<Answer> answers_;
    std::atomic<bool> holding_{false};
    std::atomic<int> opens_{0};
    std::shared_ptr<std::atomic<int>> closed_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace fakes
