#pragma once
// The dictation key watch: the dictation key and the dictation box hotkey armed from the
// settings, and the hook that turns presses of a right-hand modifier key into push-to-talk
// key events on the thread "ptt-key-hook".
#include <atomic>
#include <cstdint>

#include "settings/key_hook_machine.h"
#include "shell/app.h"

namespace tavo {

inline constexpr std::uint8_t no_hook_key = 255;
inline constexpr std::chrono::milliseconds key_watch_retry_interval{3000};
inline constexpr int key_watch_retry_attempts = 1200;

// Whether the dictation key session records now; the dictation subsystem keeps it current,
// the hook reads it at each key.
std::atomic<bool>& dictation_recording();

// Re-arms the dictation key (hook key or hotkey) and the box hotkey from the settings, notes
// their refusals and starts a hotkey check. Any thread: the grabs are taken on the main thread.
void restart_key_watch(const App& app);

// Chooses the hook key by index (0 Right Alt, 1 Right Win, 2 Right Ctrl, 3 Right Shift, 255 none),
// forgets the held press and starts "ptt-key-hook" when it is not running. False only when
// that thread could not be started.
bool set_ptt_key(const App& app, std::uint8_t index);

// The body of "ptt-key-hook": the key watch, for as long as the display lasts.
void run_ptt_key_hook(App app);

// Tries set_ptt_key again every 3 s, up to 1200 times, while the account has dictation and
// the dictation key is a hook key.
void key_watch_retry(App app);

// Hands the events, in order, to the key-event sink.
void send_ptt_key_events(std::span<const PttKeyEvent> events);

}  // namespace tavo
