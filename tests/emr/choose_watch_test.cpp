// The watch behind "Click your EMR chart now…", on a scripted desktop and a clock that moves
// only with the watch's sleeps.
#include <gtest/gtest.h>

#include <future>

#include "emr/review_window.h"
#include "emr/send_to_emr_run.h"
#include "review_fixture.h"

namespace {

using emr_test::ReviewScene;
using emr_test::Start;
using std::chrono::milliseconds;

constexpr platform::WindowId card = 1;
constexpr platform::WindowId chart = 2;
constexpr platform::WindowId other_chart = 3;

// The card of this program and two charts of other programs; the card is in front.
struct ChooseScene : ReviewScene {
    ChooseScene() {
        window(card, own_pid, "tavo-desktop");
        window(chart, 700, "oscar");
        window(other_chart, 800, "accuro");
        bring_to_front(card);
    }
    // The clinician presses "Choose EMR window" on the card.
    void choose() { ASSERT_EQ(act("chooseWait")->dump(), "null"); }
    // Back to the scene as it was built, for the next row of a table (one program per process).
    void reset() {
        auto& windows = fake->desk.wins.windows;
        std::erase_if(windows, [](const fakes::FakeWindow& w) { return w.id != card && w.id != chart && w.id != other_chart; });
        bring_to_front(card);
        starts.clear();
        start_answers.clear();
        watches.clear();
        clock.sleeps.clear();
        clock.after_sleep = {};
        emr().review.set(tavo::EmrReview{});
    }
};

struct ChooseWatch : ::testing::Test, ChooseScene {};

TEST_F(ChooseWatch, ChoosingShowsTheWaitingTextAndStartsOneWatch) {
    tavo::ask_emr_window(app());
    choose();
    EXPECT_EQ(phase(), "choosing");
    EXPECT_EQ(detail(), "Click your EMR chart now…");
    EXPECT_EQ(emr().review.lock()->title, "Which window is your EMR?");
    EXPECT_EQ(emitted().back(), view_json());
    EXPECT_EQ(watches.size(), 1u);
}

TEST_F(ChooseWatch, AForeignWindowOnTheThirdPollStartsOneRunWithItsProcess) {
    choose();
    clock.after_sleep = [this](std::size_t sleeps) {
        if (sleeps == 2) bring_to_front(chart);
    };
    run_watch(0);
    EXPECT_EQ(starts, (std::vector<Start>{{true, 700}}));
    EXPECT_EQ(clock.sleeps, (std::vector<milliseconds>{milliseconds(250), milliseconds(250)}));
    EXPECT_EQ(tavo::last_foreign_foreground().load(), 700u);
    // The run writes its own screens; the watch leaves the card as it was.
    EXPECT_EQ(phase(), "choosing");
}

TEST_F(ChooseWatch, TheFirstTestRunsAtOnce) {
    bring_to_front(other_chart);
    choose();
    run_watch(0);
    EXPECT_EQ(starts, (std::vector<Start>{{true, 800}}));
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST(ChooseWatchTable, WindowsThatAreNotUsableNeverCount) {
    struct Case {
        const char* name;
        std::function<void(ChooseScene&)> arrange;
    };
    const Case cases[] = {
        {"this program's card", [](ChooseScene& f) { f.bring_to_front(card); }},
        {"another window of this program",
         [](ChooseScene& f) {
             f.window(9, ReviewScene::own_pid, "tavo-desktop");
             f.bring_to_front(9);
         }},
        {"a meeting tool", [](ChooseScene& f) {
             f.window(9, 900, "zoom");
             f.bring_to_front(9);
         }},
        {"a small palette", [](ChooseScene& f) {
             f.fake->desk.procs.image_paths[900] = "/usr/bin/palette";
             f.fake->desk.wins.add(9, fakes::plain_window(900, "Palette", 120, 80));
             f.bring_to_front(9);
         }},
        {"no window in front", [](ChooseScene& f) { f.fake->desk.wins.foreground.reset(); }},
    };
    ChooseScene f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.reset();
        c.arrange(f);
        f.choose();
        f.run_watch(0);
        EXPECT_TRUE(f.starts.empty());
        // 30 s of polls, the first at once: 120 tests, 120 sleeps, then the question again.
        EXPECT_EQ(f.clock.sleeps.size(), 120u);
        EXPECT_EQ(f.phase(), "choose");
    }
}

TEST_F(ChooseWatch, After30SecondsTheCardAsksAgainWithTheCurrentHotkey) {
    choose();
    clock.after_sleep = [this](std::size_t sleeps) {
        // The clinician changes the hotkey meanwhile.
        if (sleeps == 10) fake->shared().settings.lock()->emr.hotkey = "Control+Alt+KeyJ";
    };
    run_watch(0);
    EXPECT_EQ(phase(), "choose");
    EXPECT_EQ(detail(), "Click your chart, then press Ctrl+Alt+J. Or choose it now.");
    EXPECT_EQ(emitted().back(), view_json());
    EXPECT_EQ(clock.sleeps.size(), 120u);
}

TEST_F(ChooseWatch, CloseEndsTheWatchAtItsNextPoll) {
    choose();
    clock.after_sleep = [this](std::size_t sleeps) {
        if (sleeps == 3) {
            EXPECT_EQ(act("close")->dump(), "null");
            bring_to_front(chart);  // the clinician clicks the chart after closing the card
        }
    };
    run_watch(0);
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(clock.sleeps.size(), 3u);
    EXPECT_EQ(phase(), "closed");
    EXPECT_FALSE(fw().windows().at("emr-review").visible);
}

TEST_F(ChooseWatch, CancelThenChooseWithinOnePollLeavesOnlyTheNewWatchActing) {
    choose();
    clock.after_sleep = [this](std::size_t sleeps) {
        if (sleeps == 1) {
            EXPECT_EQ(act("close")->dump(), "null");
            choose();
        }
    };
    run_watch(0);
    // The first watch saw a newer one and stopped; it did not flip the card back.
    EXPECT_EQ(clock.sleeps.size(), 1u);
    EXPECT_EQ(phase(), "choosing");
    ASSERT_EQ(watches.size(), 2u);

    // The second keeps its own 30 s: it alone asks again at its end.
    clock.after_sleep = {};
    clock.sleeps.clear();
    auto emits_before = emitted().size();
    run_watch(1);
    EXPECT_EQ(clock.sleeps.size(), 120u);
    EXPECT_EQ(phase(), "choose");
    EXPECT_EQ(emitted().size(), emits_before + 1);
}

TEST_F(ChooseWatch, TwoPressesGiveOneActingWatch) {
    choose();
    choose();
    bring_to_front(chart);
    run_watch(0);
    run_watch(1);
    EXPECT_EQ(starts, (std::vector<Start>{{true, 700}}));
}

TEST_F(ChooseWatch, ChooseAnotherSkipsTheWindowJustDeclined) {
    auto [sender, receiver] = platform::make_one_shot<bool>();
    emr().pending_decision.set(std::move(sender));
    bring_to_front(chart);  // the window the approval asked about
    ASSERT_EQ(act("chooseOther")->dump(), "null");
    EXPECT_EQ(receiver.wait_for(milliseconds(0)), false);
    clock.after_sleep = [this](std::size_t sleeps) {
        if (sleeps == 4) bring_to_front(other_chart);
    };
    run_watch(0);
    EXPECT_EQ(starts, (std::vector<Start>{{true, 800}}));
    EXPECT_EQ(clock.sleeps.size(), 4u);
}

TEST(ChooseWatchTable, ARunStillGoingKeepsItPollingAndAnyOtherAnswerEndsIt) {
    struct Case {
        const char* name;
        std::vector<tavo::SendStart> answers;
        std::size_t starts;
    };
    const Case cases[] = {
        {"started", {tavo::SendStart::Started}, 1},
        {"turned off", {tavo::SendStart::Off}, 1},
        {"running twice, then started", {tavo::SendStart::Running, tavo::SendStart::Running, tavo::SendStart::Started}, 3},
    };
    ChooseScene f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.reset();
        f.start_answers = c.answers;
        f.bring_to_front(chart);
        f.choose();
        f.run_watch(0);
        EXPECT_EQ(f.starts.size(), c.starts);
        EXPECT_EQ(f.clock.sleeps.size(), c.starts - 1);
    }
}

TEST_F(ChooseWatch, TheStartOfARunSaysWhatTheTriggerCameTo) {
    // The program's own start, without the test's hook.
    tavo::set_choose_watch_hooks({});
    EXPECT_EQ(tavo::send_to_emr_start(app(), true, 700), tavo::SendStart::Off);
    EXPECT_EQ(fake->shared().status.get(), "Turn on Send to EMR (beta) in Settings");
    fake->shared().settings.lock()->emr.enabled = true;
    emr().busy.store(true);
    EXPECT_EQ(tavo::send_to_emr_start(app(), true, 700), tavo::SendStart::Running);
    emr().busy.store(false);
    // The run's thread is caught, not started: the run has tests of its own.
    std::vector<std::function<void()>> runs;
    tavo::SendRunHooks caught;
    caught.spawn = [&runs](std::function<void()> body) -> std::expected<void, std::string> {
        runs.push_back(std::move(body));
        return {};
    };
    tavo::set_send_run_hooks(std::move(caught));
    EXPECT_EQ(tavo::send_to_emr_start(app(), true, 700), tavo::SendStart::Started);
    tavo::set_send_run_hooks({});
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_TRUE(emr().busy.load());
}

TEST(ChooseWatchThread, TheWatchRunsOnAThreadOfItsOwn) {
    // The real thread and the real clock: a chart already in front is taken at the first test.
    fakes::FakeApp fake;
    fake.fw.states().manage(std::make_unique<tavo::EmrState>());
    fake.desk.procs.image_paths[700] = "/usr/bin/oscar";
    fake.desk.wins.add(2, fakes::plain_window(700, "Oscar"));
    fake.desk.wins.foreground = 2;
    std::promise<std::uint32_t> started;
    tavo::set_choose_watch_hooks({[&started](const tavo::App&, bool, std::uint32_t pid) {
                                      started.set_value(pid);
                                      return tavo::SendStart::Started;
                                  },
                                  {}});
    tavo::choose_emr_window_command(fake.app);
    auto pid = started.get_future();
    ASSERT_EQ(pid.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(pid.get(), 700u);
    tavo::set_choose_watch_hooks({});
}

}  // namespace
