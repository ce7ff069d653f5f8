/*
 * Hands key events from the sending threads to one loop, which runs `on_ptt_key` for each in turn,
 * so a slow step delays later events but loses none.
 */
#include "dictation/key_events.h"

namespace tavo {

void KeyEventChannel::send(PttKeyEvent event) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(event);
    }
    ready_.notify_one();
}

PttKeyEvent KeyEventChannel::receive() {
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wake-ups and events queued before the wait began.
    ready_.wait(lock, [this] { return !queue_.empty(); });
    PttKeyEvent event = queue_.front();
    queue_.pop_front();
    return event;
}

void ptt_key_event_loop(std::shared_ptr<KeyEventChannel> channel, App app) {
    for (;;) on_ptt_key(app, channel->receive());
}

}  // namespace tavo
