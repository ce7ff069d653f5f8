#pragma once
// The queue between the dictation key hook and the thread "ptt-key-events".
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "shell/app.h"
#include "shell/process_values.h"

namespace tavo {

// Unbounded, in order; any thread sends, one thread receives.
class KeyEventChannel {
public:
    void send(PttKeyEvent event);
    PttKeyEvent receive();  // blocks until an event is queued

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<PttKeyEvent> queue_;
};

// The body of "ptt-key-events": runs on_ptt_key with each queued event, for the life of the process.
[[noreturn]] void ptt_key_event_loop(std::shared_ptr<KeyEventChannel> channel, App app);

// The receiver of every dictation key event.
void on_ptt_key(const App& app, PttKeyEvent event);

}  // namespace tavo
