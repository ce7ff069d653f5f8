#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_framework.h"
#include "platform/delays.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/status_line.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

struct StatusLine : ::testing::Test {
    fakes::FakeFramework fw;
    tavo::App app{&fw, nullptr};  // the status line needs no desktop
    tavo::AppState* shared = nullptr;
    std::mutex lines_mutex;
    std::vector<std::string> lines;

    void SetUp() override {
        platform::use_manual_delay_clock();
        fw.states().manage(std::make_unique<tavo::AppState>("settings.json", tavo::Settings{}));
        shared = &tavo::state<tavo::AppState>(app);
        for (const char* label : {"main", "settings", "ptt-hud"}) {
            platform::WindowSpec spec;
            spec.label = label;
            ASSERT_TRUE(fw.create_window(spec));
        }
        tavo::set_diag_log_observer([this](std::string_view line) {
            std::lock_guard lock(lines_mutex);
            lines.emplace_back(line);
        });
    }
    void TearDown() override {
        platform::stop_delays();
        tavo::set_diag_log_observer({});
    }

    void with_tray() {
        tavo::TrayRecord tray;
        tray.icon.id = "tavo";
        shared->tray.set(tray);
    }
    void advance(std::chrono::milliseconds by) { platform::advance_delays(by, [this] { fw.run_posted(); }); }
    std::string status() { return shared->status.get(); }
    std::string tooltip() { return fw.tray_tooltips()["tavo"]; }
    std::vector<std::string> status_lines() {
        std::lock_guard lock(lines_mutex);
        std::vector<std::string> out;
        for (const auto& line : lines)
            if (line.starts_with("status:")) out.push_back(line);
        return out;
    }
    // The status texts that each window received, in order.
    std::vector<std::string> received(const std::string& window) {
        std::vector<std::string> texts;
        for (const auto& e : fw.events()) {
            if (e.window != window) continue;
            EXPECT_EQ(e.event, "tavo-status");
            texts.push_back(json::parse(e.payload_json).get<std::string>());
        }
        return texts;
    }
};

TEST_F(StatusLine, AutoClearStatusShowsEverywhereAndClearsFourSecondsLater) {
    with_tray();
    tavo::set_status(app, "Note ready · Ctrl+Alt+V", true);
    EXPECT_EQ(status(), "Note ready · Ctrl+Alt+V");
    EXPECT_EQ(tooltip(), "TAVO Desktop: Note ready · Ctrl+Alt+V");
    EXPECT_EQ(status_lines(), std::vector<std::string>{"status: Note ready · Ctrl+Alt+V"});
    for (const char* window : {"main", "settings", "ptt-hud"})
        EXPECT_EQ(received(window), std::vector<std::string>{"Note ready · Ctrl+Alt+V"}) << window;

    advance(3999ms);
    EXPECT_EQ(status(), "Note ready · Ctrl+Alt+V");
    advance(1ms);
    EXPECT_EQ(status(), "");
    EXPECT_EQ(tooltip(), "TAVO Desktop");
    EXPECT_EQ(received("main"), (std::vector<std::string>{"Note ready · Ctrl+Alt+V", ""}));
    EXPECT_EQ(status_lines().size(), 1u);  // clearing logs nothing
    EXPECT_EQ(fw.tray_calls_off_main, 0);  // the clear thread's tooltip ran on the main thread
}

struct Step {
    int at_ms;
    const char* text;
    bool auto_clear;
};
struct Check {
    int at_ms;
    const char* status;
};
struct Sequence {
    const char* name;
    std::vector<Step> steps;
    std::vector<Check> checks;
};

class StatusSequences : public StatusLine, public ::testing::WithParamInterface<Sequence> {};

TEST_P(StatusSequences, OnlyTheNewestStatusIsCleared) {
    const auto& seq = GetParam();
    std::vector<std::pair<int, std::function<void()>>> timeline;
    for (const auto& step : seq.steps)
        timeline.emplace_back(step.at_ms, [this, step] { tavo::set_status(app, step.text, step.auto_clear); });
    for (const auto& check : seq.checks)
        timeline.emplace_back(check.at_ms, [this, check] { EXPECT_EQ(status(), check.status) << "at " << check.at_ms; });
    std::stable_sort(timeline.begin(), timeline.end(), [](auto& a, auto& b) { return a.first < b.first; });
    int now = 0;
    for (auto& [at, action] : timeline) {
        advance(std::chrono::milliseconds(at - now));
        now = at;
        action();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StatusSequences,
    ::testing::Values(
        Sequence{"second_auto_status_two_seconds_later",
                 {{0, "first", true}, {2000, "second", true}},
                 {{3999, "second"}, {4000, "second"}, {5999, "second"}, {6000, ""}}},
        Sequence{"lasting_status_one_second_later",
                 {{0, "first", true}, {1000, "lasting", false}},
                 {{4000, "lasting"}, {60000, "lasting"}}},
        Sequence{"an_empty_status_also_owns_the_line",
                 {{0, "first", true}, {1000, "", false}, {2000, "third", false}},
                 {{1500, ""}, {4000, "third"}, {9000, "third"}}},
        Sequence{"lasting_status_is_never_cleared", {{0, "Hotkey unavailable, see Settings", false}},
                 {{10000, "Hotkey unavailable, see Settings"}}},
        Sequence{"same_text_twice_counts_as_newer",
                 {{0, "Pasted note", true}, {3000, "Pasted note", true}},
                 {{4000, "Pasted note"}, {7000, ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusLine, EmptyTextWithAutoClearClearsAtOnceAndStartsNoThread) {
    with_tray();
    tavo::set_status(app, "Update 1.2.3 ready", false);
    tavo::set_status(app, "", true);
    EXPECT_EQ(status(), "");
    EXPECT_EQ(tooltip(), "TAVO Desktop");
    auto events_before = fw.events().size();
    advance(10000ms);
    EXPECT_EQ(fw.events().size(), events_before);  // a clear thread would have emitted again
    EXPECT_EQ(status_lines(), std::vector<std::string>{"status: Update 1.2.3 ready"});
}

TEST_F(StatusLine, TooltipFallsBackToTheHotkeyNotice) {
    with_tray();
    shared->hotkey_notice.set(tavo::HotkeyNotice{"Control+Alt+V is used by another app", "Choose another",
                                                 "Control+Alt+V used by another app"});
    tavo::set_status(app, "Pasted note", true);
    EXPECT_EQ(tooltip(), "TAVO Desktop: Pasted note");
    advance(4000ms);
    EXPECT_EQ(tooltip(), "TAVO Desktop: Control+Alt+V used by another app");
}

TEST(StatusTooltip, Table) {
    EXPECT_EQ(tavo::status_tooltip("Note ready", std::nullopt), "TAVO Desktop: Note ready");
    EXPECT_EQ(tavo::status_tooltip("Note ready", "notice"), "TAVO Desktop: Note ready");
    EXPECT_EQ(tavo::status_tooltip("", "notice"), "TAVO Desktop: notice");
    EXPECT_EQ(tavo::status_tooltip("", std::nullopt), "TAVO Desktop");
}

TEST_F(StatusLine, BeforeTheTrayExistsStatusesAreStillStoredLoggedAndSent) {
    tavo::set_status(app, "Sent to EMR · review and sign there", false);
    EXPECT_EQ(status(), "Sent to EMR · review and sign there");
    EXPECT_TRUE(fw.tray_tooltips().empty());
    EXPECT_EQ(status_lines(), std::vector<std::string>{"status: Sent to EMR · review and sign there"});
    EXPECT_EQ(received("settings"), std::vector<std::string>{"Sent to EMR · review and sign there"});
}

TEST_F(StatusLine, FromAWorkerTheTooltipIsSetOnTheMainThread) {
    with_tray();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        tavo::set_status(app, "Pasted note", false);
        done = true;
    });
    while (!done) fw.run_posted();
    worker.join();
    EXPECT_EQ(tooltip(), "TAVO Desktop: Pasted note");
    EXPECT_EQ(fw.tray_calls_off_main, 0);
    EXPECT_EQ(received("main"), std::vector<std::string>{"Pasted note"});
}

TEST_F(StatusLine, AfterTheLoopStoppedTheTooltipIsSkippedAndTheRestHappens) {
    with_tray();
    fw.refuse_posts = true;
    std::thread worker([&] { tavo::set_status(app, "Pasted note", false); });
    worker.join();  // returns without the main thread
    EXPECT_TRUE(fw.tray_tooltips().empty());
    EXPECT_EQ(status(), "Pasted note");
    EXPECT_EQ(received("main"), std::vector<std::string>{"Pasted note"});
}

TEST_F(StatusLine, StatusTextArrivesAsDataWhateverItHolds) {
    const std::vector<std::string> texts{
        "He said \"stop\"; alert('x'); //",
        "</script><script>alert(1)</script>",
        "back\\slash ${x} `tpl` \u2028\u2029 line",
        "\n\r\t\x01",
    };
    for (const auto& text : texts) tavo::set_status(app, text, false);
    EXPECT_EQ(received("main"), texts);
    // Bytes that are not UTF-8 (a window title, say) still give a JSON string.
    tavo::set_status(app, "caf\xe9", false);
    EXPECT_EQ(received("main").back(), "caf\uFFFD");
}

TEST_F(StatusLine, ClearIsDroppedOnceDelaysHaveStopped) {
    tavo::set_status(app, "Pasted note", true);
    platform::stop_delays();
    advance(5000ms);
    EXPECT_EQ(status(), "Pasted note");
}

}  // namespace
