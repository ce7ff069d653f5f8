#pragma once
// A program on the fakes with the Send to EMR record, a scripted desktop of windows, the review
// window's clock under the test's hand and the choose watch's threads caught rather than started.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "emr/choose_watch.h"
#include "emr/emr_state.h"
#include "emr/foreground_hook.h"
#include "emr/review_clock.h"
#include "emr/send_to_emr.h"
#include "fakes/fake_app.h"
#include "pages/app_commands.h"

namespace emr_test {

// Time moves only by the watch's sleeps (or by the test); after each sleep `after_sleep` sees
// how many sleeps there were, and may change the desktop as the clinician would.
struct ScriptedClock : tavo::ReviewClock {
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    std::vector<std::chrono::milliseconds> sleeps;
    std::function<void(std::size_t)> after_sleep;

    std::chrono::steady_clock::time_point now() override { return at; }
    void sleep(std::chrono::milliseconds duration) override {
        sleeps.push_back(duration);
        at += duration;
        if (after_sleep) after_sleep(sleeps.size());
    }
};

struct Start {
    bool usable = false;
    std::uint32_t pid = 0;
    bool operator==(const Start&) const = default;
};

// Installs its clock and hooks for as long as it lives; one at a time.
struct ReviewScene {
    static constexpr std::uint32_t own_pid = 4242;

    std::unique_ptr<fakes::FakeApp> fake;
    ScriptedClock clock;
    std::vector<Start> starts;
    // What the next starts answer, in order; Started once the list is used up.
    std::vector<tavo::SendStart> start_answers;
    std::vector<std::function<void()>> watches;

    ReviewScene() : fake(std::make_unique<fakes::FakeApp>()) {
        fake->fw.states().manage(std::make_unique<tavo::EmrState>());
        fake->desk.procs.own_pid = own_pid;
        tavo::last_foreign_foreground().store(0);
        tavo::set_review_clock(&clock);
        tavo::set_choose_watch_hooks({[this](const tavo::App&, bool usable, std::uint32_t pid) {
                                          starts.push_back({usable, pid});
                                          if (start_answers.empty()) return tavo::SendStart::Started;
                                          auto answer = start_answers.front();
                                          start_answers.erase(start_answers.begin());
                                          return answer;
                                      },
                                      [this](std::function<void()> body) { watches.push_back(std::move(body)); }});
    }
    ~ReviewScene() {
        tavo::set_choose_watch_hooks({});
        tavo::set_review_clock(nullptr);
    }
    ReviewScene(const ReviewScene&) = delete;
    ReviewScene& operator=(const ReviewScene&) = delete;

    tavo::App& app() { return fake->app; }
    fakes::FakeFramework& fw() { return fake->fw; }
    tavo::EmrState& emr() { return tavo::state<tavo::EmrState>(fake->app); }

    // An ordinary window of another program (or of this one, with own_pid), 800 × 600.
    void window(platform::WindowId id, std::uint32_t pid, const std::string& exe) {
        fake->desk.procs.image_paths[pid] = "/usr/bin/" + exe;
        fake->desk.wins.add(id, fakes::plain_window(pid, exe + " window"));
    }
    void bring_to_front(platform::WindowId id) { fake->desk.wins.foreground = id; }

    tavo::AppCommandReply act(const std::string& action, std::optional<std::string> value = std::nullopt,
                              const std::string& caller = "emr-review") {
        nlohmann::json args{{"action", action}};
        if (value) args["value"] = *value;
        return tavo::dispatch_app_command(app(), caller, "tavo-page://local", "emr_action", args);
    }
    std::string view_json() {
        auto reply = tavo::dispatch_app_command(app(), "emr-review", "tavo-page://local", "get_emr_state",
                                                nlohmann::json::object());
        return reply ? reply->dump() : "error: " + reply.error();
    }
    std::string phase() { return emr().review.lock()->phase; }
    std::string detail() { return emr().review.lock()->detail; }
    // The payloads of `emr-state`, in order.
    std::vector<std::string> emitted() {
        std::vector<std::string> out;
        for (const auto& event : fw().events())
            if (event.event == "emr-state") out.push_back(event.payload_json);
        return out;
    }
    // Runs a caught watch on this thread, to its end.
    void run_watch(std::size_t index) {
        ASSERT_LT(index, watches.size());
        watches[index]();
    }
};

struct ReviewFixture : ::testing::Test, ReviewScene {};

}  // namespace emr_test
