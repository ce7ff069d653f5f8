/*
 * Arms the dictation key and the box hotkey from the settings and runs the thread that feeds key
 * events to a KeyHookMachine. restart_key_watch picks one of two routes: a hook key goes through
 * set_ptt_key to the hook thread, and another text becomes an ordinary grab. On the hook thread,
 * HookClient passes key events through step, which updates the machine, sends its events and arms
 * the start delay; start_after_delay comes back later under the same mutex. The grabs and their
 * slots belong to the main thread.
 */
#include "settings/key_watch.h"

#include <fmt/format.h>

#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "dictation/ptt_key.h"
#include "dictation/ptt_state.h"
#include "dictation/visit_state.h"
#include "platform/delays.h"
#include "platform/threads.h"
#include "settings/hotkey_check.h"
#include "settings/hotkey_parse.h"
#include "settings/hotkeys.h"
#include "settings/key_hook_state.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

constexpr std::chrono::milliseconds main_thread_deadline{5000};

// The hook's one record. Events are handed to the sink while its lock is held: the sink only
// queues them, and this keeps the delay thread's start ahead of the hook thread's release.
struct Hook {
    std::mutex mutex;
    KeyHookMachine machine;
};

Hook& hook() {
    static Hook record;
    return record;
}

// Set from the moment "ptt-key-hook" is started until its watch ends, so two quick calls
// never start two watches.
std::atomic<bool>& hook_thread_alive() {
    static std::atomic<bool> alive{false};
    return alive;
}

void start_after_delay(std::uint64_t generation) {
    // The machine ignores a generation that is no longer the held press, so a timer that has
    // become pointless need not be cancelled.
    std::lock_guard lock(hook().mutex);
    send_ptt_key_events(hook().machine.start_after_delay(generation).events);
}

// Runs one step of the machine, sends its events and arms its start delay.
template <class Step>
KeyHookMachine::Output step(Step&& body) {
    KeyHookMachine::Output out;
    {
        std::lock_guard lock(hook().mutex);
        out = body(hook().machine);
        send_ptt_key_events(out.events);
    }
    // Armed after the lock is released, because start_after_delay takes the same non-recursive
    // mutex.
    if (out.start_in) platform::run_after(ptt_start_delay, [generation = *out.start_in] { start_after_delay(generation); });
    return out;
}

class HookClient final : public platform::KeyWatchClient {
public:
    void keys_down_at_start(std::span<const platform::WatchedKey> keys) override {
        std::lock_guard lock(hook().mutex);
        hook().machine.seed(keys);
    }

    void on_key(platform::WatchedKey key, bool down) override {
        // Time and recording state are read before the lock is taken, so waiting for it does not
        // lengthen the measured hold.
        const auto now = std::chrono::steady_clock::now();
        const bool recording = dictation_recording().load();
        step([&](KeyHookMachine& machine) { return machine.key(key, down, now, recording); });
    }

    std::optional<platform::WatchedKey> space_hold() override {
        std::lock_guard lock(hook().mutex);
        if (!hook().machine.space_hold_wanted()) return std::nullopt;
        return hook().machine.hook_key();
    }

    bool on_held_space() override {
        const auto now = std::chrono::steady_clock::now();
        const bool recording = dictation_recording().load();
        return step([&](KeyHookMachine& machine) { return machine.held_space(now, recording); }).swallow;
    }

    void on_space_hold_refused() override {
        // Logged once, and away from the watch, which must never wait on output.
        static std::atomic<bool> told{false};
        if (told.exchange(true)) return;
        (void)platform::spawn_thread({}, [] {
            diag_log("push-to-talk: Space is taken by another program, so Space will not pause dictation");
        });
    }
};

bool key_watch_wanted(const App& app) {
    const bool dictation = state<PttState>(app).account.get().enabled;
    // VisitState may be absent, which counts as visit mode off. Visit mode alone is enough to want
    // the keys, even when the account has no dictation.
    const auto* visit = try_state<VisitState>(app);
    return dictation || (visit && visit->visit_mode.load());
}

void retry_attempt(App app, int attempt) {
    if (!state<PttState>(app).account.get().enabled) return;
    // The setting is read again at each attempt, so a change to an ordinary hotkey ends the chain.
    const PttKey key = parse_ptt_key(state<AppState>(app).settings.get().dictation.hotkey);
    const auto* hook_key = std::get_if<HookKey>(&key);
    if (!hook_key) return;
    if (set_ptt_key(app, static_cast<std::uint8_t>(*hook_key))) {
        diag_log("push-to-talk key watch started");
        return;
    }
    // Attempt 1199 still schedules a successor and attempt 1200 does not: at 3 s apart, the chain
    // gives up after about an hour.
    if (attempt < key_watch_retry_attempts)
        platform::run_after(key_watch_retry_interval, [app, attempt] { retry_attempt(app, attempt + 1); });
}

}  // namespace

std::atomic<bool>& dictation_recording() {
    static std::atomic<bool> recording{false};
    return recording;
}

void send_ptt_key_events(std::span<const PttKeyEvent> events) {
    for (PttKeyEvent event : events) send_key_event(event);
}

bool set_ptt_key(const App& app, std::uint8_t index) {
    {
        std::lock_guard lock(hook().mutex);
        hook().machine.set_hook_key(index == no_hook_key ? std::nullopt
                                                         : std::optional(static_cast<platform::WatchedKey>(index)));
    }
    // A running watch lets go of a Space hold that belonged to the press just forgotten.
    app.desk().key_watch().wake();
    // Clearing the hook key does not stop a running watch; the machine then merely lets every key
    // pass. A running watch picks up a new key through the shared machine, so neither case needs a
    // thread.
    if (index == no_hook_key || hook_running().load()) return true;
    if (hook_thread_alive().exchange(true)) return true;
    if (!platform::spawn_thread("ptt-key-hook", [app] { run_ptt_key_hook(app); })) {
        // The claim is given back, or later attempts would take the thread for started and never
        // try again.
        hook_thread_alive().store(false);
        return false;
    }
    return true;
}

void run_ptt_key_hook(App app) {
    HookClient client;
    auto ended = app.desk().key_watch().run(client, [] { hook_running().store(true); });
    // The order matters: while the alive flag stands, set_ptt_key starts no new thread, so this
    // false cannot overwrite the true of a successor.
    hook_running().store(false);
    hook_thread_alive().store(false);
    if (!ended) diag_log(fmt::format("push-to-talk key watch stopped: {}", ended.error()));
}

void key_watch_retry(App app) {
    platform::run_after(key_watch_retry_interval, [app] { retry_attempt(app, 1); });
}

void restart_key_watch(const App& app) {
    if (!app.fw().is_main_thread()) {
        if (!platform::run_on_main_and_wait(app.fw(), main_thread_deadline, [app] { restart_key_watch(app); }))
            diag_log("push-to-talk key watch: the main thread did not answer");
        return;
    }
    auto& ptt = state<PttState>(app);
    const bool wanted = key_watch_wanted(app);
    const PttKey key = parse_ptt_key(state<AppState>(app).settings.get().dictation.hotkey);
    std::vector<HotkeyFailure> failures;

    // Released before the new grab, or an unchanged combination would still be held by this
    // program's own old one. take() empties the slot, so a failure further down leaves no stale id
    // in it.
    if (auto old = ptt.ptt_shortcut.take()) release_hotkey(app, *old);
    if (const auto* hook_key = std::get_if<HookKey>(&key)) {
        if (!wanted) {
            set_ptt_key(app, no_hook_key);
        } else if (set_ptt_key(app, static_cast<std::uint8_t>(*hook_key))) {
            diag_log("push-to-talk key watch started");
        } else {
            // A thread that could not be started is retried later and not entered as a hotkey
            // failure.
            key_watch_retry(app);
        }
    } else {
        // The dictation key uses one route at a time; without this, a hook key chosen earlier
        // would go on sending events beside the new hotkey.
        set_ptt_key(app, no_hook_key);
        const std::string& text = std::get<std::string>(key);
        if (wanted) {
            // A text that cannot be parsed is only logged; the failure table receives refused
            // grabs.
            if (auto parsed = parse_hotkey(text); !parsed) {
                diag_log(fmt::format("push-to-talk hotkey {}: {}", text, parsed.error()));
            } else if (auto grabbed = grab_hotkey(app, *parsed, false)) {
                ptt.ptt_shortcut.set(*grabbed);
            } else {
                diag_log(fmt::format("push-to-talk hotkey {}: {}", text, grabbed.error().text));
                failures.push_back(hotkey_failure(text, role_dictation, grabbed.error()));
            }
        }
    }

    if (auto old = ptt.box_shortcut.take()) release_hotkey(app, *old);
    if (wanted) {
        const std::string box = state<AppState>(app).settings.get().dictation.hudHotkey;
        if (auto parsed = parse_hotkey(box); !parsed) {
            diag_log(fmt::format("dictation box hotkey {}: {}", box, parsed.error()));
        } else if (auto grabbed = grab_hotkey(app, *parsed, true)) {
            ptt.box_shortcut.set(*grabbed);
        } else {
            diag_log(fmt::format("dictation box hotkey {}: {}", box, grabbed.error().text));
            failures.push_back(hotkey_failure(box, role_dictation_box, grabbed.error()));
        }
    }

    // Written even when the list is empty, which clears the refusals left by an earlier call for
    // these two roles. Entries of the three main hotkeys stay as they are.
    set_hotkey_failures({role_dictation, role_dictation_box}, failures);
    start_hotkey_check(app, false);
}

}  // namespace tavo
