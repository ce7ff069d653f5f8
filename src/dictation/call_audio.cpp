/*
 * Runs the playback capture of a visit on a detached thread and relays its audio chunks to the
 * engine as commands. The starter waits for the thread's first answer, then stores the handle in
 * VisitState, from where a stop takes it out again. Whoever takes a handle out of that slot under
 * its lock is the one who stops it, and the waiting is done after the lock is released. Since a
 * visit can end while its capture is starting, the visit is checked both before and after the
 * handle is stored.
 */
#include "dictation/call_audio.h"

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "dictation/ptt_channel.h"
#include "dictation/ptt_commands_build.h"
#include "dictation/visit_call_audio.h"
#include "platform/threads.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

// What the handle keeps of the capture thread: the thread is detached, so "joining" waits
// for its body to have ended.
struct CaptureThread {
    std::mutex mutex;
    std::condition_variable ended_cv;
    bool ended = false;

    void end() {
        {
            std::lock_guard lock(mutex);
            ended = true;
        }
        ended_cv.notify_all();
    }
    // The predicate makes this return at once when the body ended before the call, and ignores
    // spurious wakeups.
    void join() {
        std::unique_lock lock(mutex);
        ended_cv.wait(lock, [this] { return ended; });
    }
};

using StartAnswer = std::expected<void, std::string>;

// Joining can take as long as the capture needs to notice the flag, so that wait is moved off the
// caller's thread.
void stop_on_own_thread(CallAudio running) {
    if (auto started = platform::spawn_thread("tavo-call-stop", [running] { stop_capture(running.handle); });
        !started) {
        // The thread polls the flag and ends by itself; only the join is left out.
        running.handle.stop_flag->store(true);
    }
}

}  // namespace

// Both the status and the id must match: a live visit 8 does not count as visit 7 still capturing.
bool visit_capturing(const App& app, std::uint64_t id) {
    auto recording = state<VisitState>(app).recording.lock();
    const bool live = recording->status == VisitStatus::Starting || recording->status == VisitStatus::Recording;
    return live && recording->id == id;
}

void stop_capture(const CallAudioHandle& handle) {
    // The flag must come before the join, which otherwise waits for a thread that was not told to
    // end. A handle without a thread only gets the flag.
    handle.stop_flag->store(true);
    if (auto thread = std::static_pointer_cast<CaptureThread>(handle.capture)) thread->join();
}

void call_audio_stopped(const App& app, std::uint64_t id, const std::string& reason) {
    diag_log(fmt::format("visit: call audio stopped: {}", reason));
    call_audio_end(app, id);
}

void call_audio_start(const App& app, std::uint64_t id, const CallAudioTiming& timing) {
    CallAudioHandle handle;
    auto thread = std::make_shared<CaptureThread>();
    handle.capture = thread;
    // Shared with the thread because the wait below can give up first; a late answer then still
    // has a promise to be written to.
    auto answer = std::make_shared<std::promise<StartAnswer>>();
    std::future<StartAnswer> answered = answer->get_future();

    RelaySink sink;
    sink.visit_id = id;
    sink.send = [app, id](std::uint32_t rate, const std::vector<std::int16_t>& chunk) {
        (void)send_ptt_command(app, visit_system_audio_command(id, rate, pcm16_base64(chunk)));
    };

    std::optional<std::string> failure;
    auto spawned = platform::spawn_thread(
        "tavo-call-audio",
        [app, id, stop = handle.stop_flag, thread, answer, sink = std::move(sink), capture = timing.capture]() mutable {
            call_audio_capture(
                app.desk().playback_audio(), *stop,
                [&answer](StartAnswer started) { answer->set_value(std::move(started)); }, sink,
                [&app, id](const std::string& reason) { call_audio_stopped(app, id, reason); }, capture);
            // Comes last in the body, so a join returns only after the capture call has returned.
            thread->end();
        });
    if (!spawned) {
        failure = spawned.error();
    } else if (answered.wait_for(timing.start_wait) != std::future_status::ready) {
        handle.stop_flag->store(true);  // the thread ends by itself when its open returns
        failure = "call audio did not start in time";
    } else if (StartAnswer started = answered.get(); !started) {
        // The thread has already answered with an error, so only the end of its body is waited for
        // here, unlike the timeout above, where the open may still be blocking.
        thread->join();
        failure = started.error();
    }
    if (failure) {
        diag_log(fmt::format("visit: call audio did not start: {}", *failure));
        call_audio_end(app, id);
        return;
    }

    // The wait above can last up to start_wait, 8 seconds by default, and the visit may have
    // stopped or changed meanwhile.
    if (!visit_capturing(app, id)) {
        stop_capture(handle);
        return;
    }
    diag_log("visit: call audio on");
    auto& visits = state<VisitState>(app);
    std::optional<CallAudio> previous;
    {
        auto stored = visits.call_audio.lock();
        // The old capture is swapped out under the lock and joined after it, so other users of the
        // slot do not wait for a thread to end.
        previous = std::exchange(*stored, CallAudio{id, handle});
    }
    if (previous) stop_capture(previous->handle);
    // A stop that came between the check and the store found nothing to stop: take the
    // capture back while it is still the stored one.
    if (visit_capturing(app, id)) return;
    std::optional<CallAudio> mine;
    {
        auto stored = visits.call_audio.lock();
        // Compared by stop flag and not by visit id, because another start for the same visit may
        // have stored its own handle. If a stop already took this one, nothing is left to do.
        if (*stored && (*stored)->handle.stop_flag == handle.stop_flag) mine = std::exchange(*stored, std::nullopt);
    }
    if (mine) stop_capture(mine->handle);
}

void stop_call_audio(const App& app) {
    if (auto running = state<VisitState>(app).call_audio.take()) stop_on_own_thread(std::move(*running));
}

void stop_call_audio(const App& app, std::uint64_t visit_id) {
    std::optional<CallAudio> running;
    {
        auto stored = state<VisitState>(app).call_audio.lock();
        // A late stop for visit 3 leaves the capture of visit 4 in place.
        if (*stored && (*stored)->visit_id == visit_id) running = std::exchange(*stored, std::nullopt);
    }
    if (running) stop_on_own_thread(std::move(*running));
}

}  // namespace tavo
