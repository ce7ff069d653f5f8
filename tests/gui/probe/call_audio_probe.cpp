// The playback-audio capture on the session's sound server, for the call audio GUI test: the
// real port and capture loop on a thread named as the program names it, one JSON line per
// relayed chunk ({"rate", "samples", "hz", "rms"}), {"started": true} or {"error": text},
// {"stopped": reason} when it gave up, and {"ended": true} after "stop" (or the end of stdin).
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "dictation/system_audio.h"
#include "platform/threads.h"
#include "platform/x11/pulse_playback.h"

namespace {

std::mutex out_mutex;
void say(const nlohmann::json& line) {
    std::lock_guard lock(out_mutex);
    std::cout << line.dump() << std::endl;
}

// The chunk's main frequency from its zero crossings, and its loudness.
nlohmann::json chunk_line(std::uint32_t rate, const std::vector<std::int16_t>& chunk) {
    std::size_t crossings = 0;
    double sum = 0;
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        sum += static_cast<double>(chunk[i]) * chunk[i];
        if (i > 0 && (chunk[i - 1] < 0) != (chunk[i] < 0)) ++crossings;
    }
    const double seconds = chunk.empty() ? 1 : static_cast<double>(chunk.size()) / rate;
    return {{"rate", rate}, {"samples", chunk.size()}, {"hz", std::lround(crossings / 2.0 / seconds)},
            {"rms", chunk.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(chunk.size())) / 32768.0}};
}

}  // namespace

int main() {
    platform::x11::PulsePlayback device;
    std::atomic<bool> stop{false};
    std::mutex ended_mutex;
    std::condition_variable ended_cv;
    bool ended = false;
    auto started = platform::spawn_thread("tavo-call-audio", [&] {
        tavo::RelaySink sink;
        sink.send = [](std::uint32_t rate, const std::vector<std::int16_t>& chunk) { say(chunk_line(rate, chunk)); };
        tavo::call_audio_capture(
            device, stop,
            [](std::expected<void, std::string> opened) {
                say(opened ? nlohmann::json{{"started", true}} : nlohmann::json{{"error", opened.error()}});
            },
            sink, [](const std::string& reason) { say({{"stopped", reason}}); });
        {
            std::lock_guard lock(ended_mutex);
            ended = true;
        }
        ended_cv.notify_all();
    });
    if (!started) {
        say({{"error", started.error()}});
        return 1;
    }
    std::string line;
    while (std::getline(std::cin, line) && line != "stop") {
    }
    stop.store(true);
    std::unique_lock lock(ended_mutex);
    ended_cv.wait(lock, [&] { return ended; });
    say({{"ended", true}});
    return 0;
}
