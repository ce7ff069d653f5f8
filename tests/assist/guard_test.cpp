// The guard before every action: stop and Escape, the action limit, and the window checks
// with their waits, pushes and ends.
#include <gtest/gtest.h>

#include "assist/guard.h"
#include "assist/title_fingerprint.h"
#include "session_fixture.h"

namespace assist_test {
namespace {

using tavo::assist::Readiness;
namespace readiness = tavo::assist::readiness;

struct GuardScene : SessionScene {
    Readiness ready() { return tavo::assist::wait_emr_ready(session); }
    fakes::FakeWindow& window() { return fake.desk.wins.windows.front(); }
};

struct Guard : ::testing::Test, GuardScene {};

TEST(GuardTable, EndsOrGoesOnByTheWindowsState) {
    struct Row {
        const char* name;
        std::function<void(GuardScene&)> arrange;
        Readiness expected;
        std::vector<long> waits;
        std::size_t pushes;
    };
    const std::string changed = "The EMR window changed (another chart?); nothing more was typed";
    const std::string stayed = "Another window stayed in front of the EMR; nothing was typed";
    const std::vector<Row> rows{
        {"in front", [](GuardScene&) {}, readiness::Ready{}, {}, 0},
        {"stop flag", [](GuardScene& g) { g.session.stop_flag->store(true); }, readiness::Stopped{}, {}, 0},
        {"Escape held", [](GuardScene& g) { g.input->escape_script = {true}; }, readiness::Stopped{}, {}, 0},
        {"sixty actions done", [](GuardScene& g) { g.session.action_count = 60; },
         readiness::Lost{"Stopped after 60 actions"}, {}, 0},
        {"fifty-nine actions done", [](GuardScene& g) { g.session.action_count = 59; }, readiness::Ready{}, {}, 0},
        {"closed", [](GuardScene& g) { g.fake.desk.wins.windows.clear(); }, readiness::Lost{"The EMR window was closed"},
         {}, 0},
        {"hidden", [](GuardScene& g) { g.window().attributes.visible = false; },
         readiness::Lost{"The EMR window was closed"}, {}, 0},
        {"another chart's title",
         [](GuardScene& g) {
             g.session.fingerprint = tavo::assist::title_fingerprint("Chart: Ada Lovelace");
             g.window().attributes.title = "Chart: Grace Hopper";
         },
         readiness::Lost{changed}, {}, 0},
        {"title gone",
         [](GuardScene& g) {
             g.session.fingerprint = tavo::assist::title_fingerprint("Chart: Ada Lovelace");
             g.window().attributes.title = "";
         },
         readiness::Lost{changed}, {}, 0},
        {"same title",
         [](GuardScene& g) { g.session.fingerprint = tavo::assist::title_fingerprint("Chart: Ada Lovelace"); },
         readiness::Ready{}, {}, 0},
        {"in front after one push", [](GuardScene& g) { g.fake.desk.wins.foreground = 99; }, readiness::Ready{}, {}, 1},
        {"another window stays in front",
         [](GuardScene& g) {
             g.fake.desk.wins.foreground = 99;
             g.fake.desk.wins.activation_obeyed = false;
         },
         readiness::Lost{stayed}, {500, 500, 500, 500, 500, 500}, 1},
        {"stopped while waiting",
         [](GuardScene& g) {
             g.fake.desk.wins.foreground = 99;
             g.fake.desk.wins.activation_obeyed = false;
             g.session.sleep = [&g](std::chrono::milliseconds wait) {
                 g.waits.push_back(static_cast<long>(wait.count()));
                 g.session.stop_flag->store(true);
             };
         },
         readiness::Stopped{}, {500}, 1},
    };
    for (const Row& row : rows) {
        GuardScene g;
        row.arrange(g);
        EXPECT_EQ(g.ready(), row.expected) << row.name;
        EXPECT_EQ(g.waits, row.waits) << row.name;
        EXPECT_EQ(g.fake.desk.wins.brought_to_front.size(), row.pushes) << row.name;
        EXPECT_TRUE(g.input->events.empty()) << row.name << ": the guard sends no input";
    }
}

TEST_F(Guard, SevenChecksLogAndShowTheWaitSixTimes) {
    fake.desk.wins.foreground = 99;
    fake.desk.wins.activation_obeyed = false;
    session.action_count = 4;
    EXPECT_EQ(ready(), Readiness(readiness::Lost{"Another window stayed in front of the EMR; nothing was typed"}));
    std::vector<std::string> expected;
    for (int n = 1; n <= 6; ++n) expected.push_back(fmt::format("assist: EMR not in front, waiting ({} of 6)", n));
    EXPECT_EQ(sinks->lines, expected);
    ASSERT_EQ(sinks->statuses.size(), 6u);
    EXPECT_EQ(sinks->statuses[0], (tavo::assist::AssistStatus{5, std::nullopt,
                                                              "Waiting for the EMR window to come to the front…"}));
}

TEST_F(Guard, TheWindowRectangleFollowsTheWindow) {
    window().attributes.rect = platform::ScreenRect{0, 0, 1920, 1080};
    EXPECT_EQ(ready(), Readiness(readiness::Ready{}));
    EXPECT_EQ(session.window_rect, (platform::ScreenRect{0, 0, 1920, 1080}));
}

TEST(TitleFingerprint, OneTitleOneFingerprint) {
    using tavo::assist::title_fingerprint;
    EXPECT_EQ(title_fingerprint(""), std::nullopt);
    ASSERT_TRUE(title_fingerprint("Chart: Ada"));
    EXPECT_EQ(title_fingerprint("Chart: Ada"), title_fingerprint("Chart: Ada"));
    EXPECT_NE(title_fingerprint("Chart: Ada"), title_fingerprint("Chart: Adb"));
    // Only the first 511 UTF-16 units count, as a 512-unit window-text buffer holds.
    const std::string long_title(511, 'a');
    EXPECT_EQ(title_fingerprint(long_title + "b"), title_fingerprint(long_title + "c"));
    EXPECT_NE(title_fingerprint(long_title.substr(1) + "b"), title_fingerprint(long_title.substr(1) + "c"));
}

}  // namespace
}  // namespace assist_test
