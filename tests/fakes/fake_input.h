#pragma once
// Recorded input: every key, text and click of every simulation in one ordered list, with
// the thread that sent it; the key state is played from a script.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/input.h"

namespace fakes {

inline std::string sim_key_text(platform::SimKey key) {
    switch (key) {
        case platform::SimKey::Control: return "Control";
        case platform::SimKey::V: return "V";
        case platform::SimKey::Z: return "Z";
        case platform::SimKey::C: return "C";
        case platform::SimKey::Delete: return "Delete";
        case platform::SimKey::End: return "End";
        case platform::SimKey::Home: return "Home";
    }
    return "?";
}

class FakeInput : public platform::Input {
public:
    struct Event {
        std::string what;  // "Control down", "V up", "type abc", "click 10,20", "end"
        std::thread::id thread;
        bool operator==(const Event&) const = default;
    };

    std::expected<std::unique_ptr<platform::InputSimulation>, std::string> simulation() override {
        std::lock_guard lock(mutex_);
        ++simulations_;
        if (simulation_error) return std::unexpected(*simulation_error);
        return std::make_unique<Simulation>(*this);
    }

    // Assist tests hand their pass to the session themselves.
    std::expected<std::unique_ptr<platform::InputPass>, std::string> input_pass() override {
        return std::unexpected(std::string("this desktop has no input pass"));
    }

    bool keys_held(std::span<const std::string> keys) override {
        std::lock_guard lock(mutex_);
        held_queries_.emplace_back(keys.begin(), keys.end());
        if (held_script.empty()) return held_after_script;
        bool held = held_script.front();
        held_script.pop_front();
        return held;
    }

    // --- the test's side ---

    // The event texts in order, without threads.
    std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& e : events_) out.push_back(e.what);
        return out;
    }
    std::vector<Event> events_with_threads() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    int simulations() const {
        std::lock_guard lock(mutex_);
        return simulations_;
    }
    std::vector<std::vector<std::string>> held_queries() const {
        std::lock_guard lock(mutex_);
        return held_queries_;
    }

    // Answers of keys_held, one per call; then `held_after_script`.
    std::deque<bool> held_script;
    bool held_after_script = false;
    // A key whose press or release fails with `key_error`.
    std::optional<platform::SimKey> failing_key;
    bool fail_release_only = false;
    std::string key_error = "no key code for the key";
    std::optional<std::string> simulation_error;
    std::optional<std::string> click_error;

private:
    class Simulation : public platform::InputSimulation {
    public:
        explicit Simulation(FakeInput& owner) : owner_(owner) {}
        ~Simulation() override {
            for (auto key : std::set<platform::SimKey>(down_)) (void)key_up(key);
            owner_.record("end");
        }
        std::expected<void, std::string> key_down(platform::SimKey key) override {
            if (owner_.failing_key == key && !owner_.fail_release_only) return std::unexpected(owner_.key_error);
            down_.insert(key);
            owner_.record(sim_key_text(key) + " down");
            return {};
        }
        std::expected<void, std::string> key_up(platform::SimKey key) override {
            if (owner_.failing_key == key) return std::unexpected(owner_.key_error);
            down_.erase(key);
            owner_.record(sim_key_text(key) + " up");
            return {};
        }
        std::expected<void, std::string> type_text(std::string_view text) override {
            owner_.record("type " + std::string(text));
            return {};
        }
        std::expected<void, std::string> click(std::int32_t x, std::int32_t y) override {
            if (owner_.click_error) return std::unexpected(*owner_.click_error);
            owner_.record("click " + std::to_string(x) + "," + std::to_string(y));
            return {};
        }

    private:
        FakeInput& owner_;
        std::set<platform::SimKey> down_;
    };

    void record(std::string what) {
        std::lock_guard lock(mutex_);
        events_.push_back({std::move(what), std::this_thread::get_id()});
    }

    mutable std::mutex mutex_;
    std::vector<Event> events_;
    std::vector<std::vector<std::string>> held_queries_;
    int simulations_ = 0;
};

}  // namespace fakes
