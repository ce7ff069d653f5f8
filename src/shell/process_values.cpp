/*
 * Holds the start instant and the key event sink in function-local statics, built on first call,
 * which C++ makes thread-safe. Readers get a null pointer until a value is set, so elapsed_ms
 * gives 0 and send_key_event does nothing.
 */
#include "shell/process_values.h"

namespace tavo {

platform::OnceCell<Instant>& start_instant() {
    static platform::OnceCell<Instant> cell;
    return cell;
}

void record_start_instant() { start_instant().set(std::chrono::steady_clock::now()); }

std::uint64_t elapsed_ms() {
    const Instant* start = start_instant().get();
    if (!start) return 0;
    auto since = std::chrono::steady_clock::now() - *start;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

platform::OnceCell<KeyEventSink>& key_event_sink() {
    static platform::OnceCell<KeyEventSink> cell;
    return cell;
}

void send_key_event(PttKeyEvent event) {
    if (const KeyEventSink* sink = key_event_sink().get()) (*sink)(event);
}

}  // namespace tavo
