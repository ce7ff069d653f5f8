#pragma once
// The note paste against the fakes: a framework whose main thread is the test's, a scripted
// clipboard and keyboard, a clock whose sleeps pass at once, and the status lines as logged.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "emr/paste_clock.h"
#include "fakes/fake_desktop.h"
#include "fakes/fake_framework.h"
#include "settings/settings.h"
#include "shell/app.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"

namespace paste_test {

using namespace std::chrono_literals;

class ManualClock : public tavo::PasteClock {
public:
    std::chrono::steady_clock::time_point now() override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void sleep(std::chrono::milliseconds duration) override {
        std::function<void(std::chrono::milliseconds)> hook;
        {
            std::lock_guard lock(mutex_);
            now_ += duration;
            sleeps_.push_back(duration);
            hook = on_sleep;
        }
        if (hook) hook(duration);
    }
    void advance(std::chrono::steady_clock::duration by) {
        std::lock_guard lock(mutex_);
        now_ += by;
    }
    std::vector<std::chrono::milliseconds> sleeps() const {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }
    // Runs after each sleep: the test's chance to act "meanwhile".
    std::function<void(std::chrono::milliseconds)> on_sleep;

private:
    mutable std::mutex mutex_;
    std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::time_point{} + 1000h;
    std::vector<std::chrono::milliseconds> sleeps_;
};

struct PasteFixture : ::testing::Test {
    fakes::FakeFramework fw;
    fakes::FakeDesktop desk;
    tavo::App app{&fw, &desk};
    ManualClock clock;
    tavo::AppState* shared = nullptr;

    struct Status {
        std::string text;
        bool busy_when_set;
    };

    void SetUp() override {
        tavo::Settings settings = tavo::default_settings();
        fw.states().manage(std::make_unique<tavo::AppState>("settings.json", settings));
        shared = &tavo::state<tavo::AppState>(app);
        tavo::set_paste_clock(&clock);
        tavo::set_diag_log_observer([this](std::string_view line) {
            if (!line.starts_with("status: ")) return;
            std::lock_guard lock(mutex_);
            statuses_.push_back({std::string(line.substr(8)), shared->paste_busy.load()});
        });
    }

    void TearDown() override {
        tavo::set_diag_log_observer({});
        tavo::set_paste_clock(nullptr);
    }

    void change_settings(const std::function<void(tavo::Settings&)>& edit) {
        auto guard = shared->settings.lock();
        edit(*guard);
    }

    std::vector<Status> statuses() const {
        std::lock_guard lock(mutex_);
        return statuses_;
    }
    std::string last_status() const {
        auto all = statuses();
        return all.empty() ? std::string() : all.back().text;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Status> statuses_;
};

}  // namespace paste_test
