#pragma once
// Global hotkeys and the low-level key watch, recorded and played in by tests.
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/global_shortcuts.h"
#include "platform/key_watch.h"

namespace fakes {

// Grabs as the display would take them: one holder per combination, some held by other
// programs, some keys missing from the keyboard.
class FakeGlobalShortcuts : public platform::GlobalShortcuts {
public:
    struct Grab {
        platform::KeyCombination keys;
        bool press_only = false;
    };

    // Live registrations by id.
    std::map<platform::ShortcutId, Grab> grabs;
    // Held by other programs, and absent from the keyboard.
    std::vector<platform::KeyCombination> taken;
    std::vector<platform::KeyCombination> missing;
    int unregister_all_calls = 0;
    int calls_off_main = 0;

    void set_handler(platform::ShortcutHandler handler) override { handler_ = std::move(handler); }

    std::expected<platform::ShortcutId, platform::GrabError> register_shortcut(const platform::KeyCombination& keys,
                                                                               bool press_only) override {
        note_thread();
        using Kind = platform::GrabError::Kind;
        if (std::ranges::find(taken, keys) != taken.end())
            return std::unexpected(platform::GrabError{Kind::Taken, "another application holds it"});
        if (std::ranges::find(missing, keys) != missing.end())
            return std::unexpected(platform::GrabError{Kind::Invalid, "the keyboard has no such key"});
        if (id_of(keys))
            return std::unexpected(platform::GrabError{Kind::Duplicate, "it is already used for another hotkey"});
        const platform::ShortcutId id = next_id_++;
        grabs[id] = Grab{keys, press_only};
        return id;
    }

    void unregister_shortcut(platform::ShortcutId id) override {
        note_thread();
        grabs.erase(id);
    }

    void unregister_all() override {
        note_thread();
        ++unregister_all_calls;
        grabs.clear();
    }

    std::optional<platform::ShortcutId> id_of(const platform::KeyCombination& keys) const {
        for (const auto& [id, grab] : grabs)
            if (grab.keys == keys) return id;
        return std::nullopt;
    }

    // The user presses or releases a grabbed combination; false when nothing holds it.
    bool play(const platform::KeyCombination& keys, platform::ShortcutState state) {
        auto id = id_of(keys);
        if (!id || !handler_) return false;
        handler_(*id, state);
        return true;
    }

private:
    void note_thread() {
        if (std::this_thread::get_id() != main_) ++calls_off_main;
    }

    std::thread::id main_ = std::this_thread::get_id();
    platform::ShortcutId next_id_ = 1;
    platform::ShortcutHandler handler_;
};

// A key watch whose run() hands its client to the test and then lasts until stop().
class FakeKeyWatch : public platform::KeyWatch {
public:
    ~FakeKeyWatch() override {
        stop();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return running_ == 0; });
    }

    // run() fails at once with this text.
    std::optional<std::string> refuse;

    std::expected<void, std::string> run(platform::KeyWatchClient& client, std::function<void()> on_started) override {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::unique_lock lock(mutex_);
        ++runs_;
        thread_name_ = name;
        if (refuse) return std::unexpected(*refuse);
        ++running_;
        lock.unlock();
        on_started();
        lock.lock();
        client_ = &client;
        changed_.notify_all();
        changed_.wait(lock, [this] { return stopped_; });
        client_ = nullptr;
        --running_;
        changed_.notify_all();
        return std::unexpected("the display went away");
    }

    void wake() override {
        std::lock_guard lock(mutex_);
        ++wakes_;
    }

    // The running watch's client, waiting up to a second for the watch to begin.
    platform::KeyWatchClient* client() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(1), [this] { return client_ != nullptr; });
        return client_;
    }

    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

    int runs() const {
        std::lock_guard lock(mutex_);
        return runs_;
    }
    int wakes() const {
        std::lock_guard lock(mutex_);
        return wakes_;
    }
    // The name of the thread that ran the watch last.
    std::string thread_name() const {
        std::lock_guard lock(mutex_);
        return thread_name_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    platform::KeyWatchClient* client_ = nullptr;
    bool stopped_ = false;
    int running_ = 0;
    int runs_ = 0;
    int wakes_ = 0;
    std::string thread_name_;
};

}  // namespace fakes
