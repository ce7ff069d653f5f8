#include <gtest/gtest.h>

#include "desktop_fixture.h"
#include "emr/foreground_hook.h"
#include "emr/window_info.h"
#include "shell/foreground_trigger.h"

namespace {

constexpr std::uint32_t own = 4242;

struct Foreground : emr_test::DesktopFixture {
    void SetUp() override {
        DesktopFixture::SetUp();
        desk.procs.own_pid = own;
        window(1, own, "tavo-desktop");
        window(2, 300, "emr");
        window(3, 400, "zoom");
        window(4, 500, "browser", 180, 600);
        window(5, 600, "tavo-desktop");
        desk.wins.add(6, fakes::plain_window(700, "no process image"));
        window(7, 800, "emr").minimised = true;
    }
};

TEST_F(Foreground, HookRemembersOnlyUsableWindowsOfOtherPrograms) {
    ASSERT_TRUE(tavo::foreground_hook(app));
    struct Step {
        platform::WindowId window;
        std::uint32_t remembered;
    };
    const Step steps[] = {
        {2, 300},  // the EMR
        {1, 300},  // our own window changes nothing
        {3, 300},  // a meeting tool
        {4, 300},  // too small
        {5, 300},  // another copy of this program
        {7, 300},  // minimised: not readable as a window
        {99, 300}, // gone
        {6, 700},  // unreadable executable, otherwise usable
    };
    for (const auto& step : steps) {
        desk.wins.activate(step.window);
        EXPECT_EQ(tavo::last_foreign_foreground().load(), step.remembered) << step.window;
    }
}

TEST_F(Foreground, HookReportsADesktopThatCannotWatch) {
    desk.wins.refuse_watch = true;
    EXPECT_FALSE(tavo::foreground_hook(app));
}

TEST_F(Foreground, TriggerReportsTheWindowInFront) {
    struct Case {
        std::optional<platform::WindowId> front;
        bool usable;
        std::uint32_t pid;
        std::uint32_t remembered;
    };
    const Case cases[] = {
        {std::nullopt, false, 0, 0},
        {1, false, 0, 0},      // this program
        {3, false, 400, 0},    // not usable
        {7, false, 800, 0},    // its description cannot be read
        {2, true, 300, 300},   // usable, and remembered
    };
    for (const auto& c : cases) {
        tavo::last_foreign_foreground().store(0);
        desk.wins.foreground = c.front;
        auto report = tavo::foreground_at_trigger(app);
        EXPECT_EQ(report.usable, c.usable) << c.front.value_or(0);
        EXPECT_EQ(report.pid, c.pid) << c.front.value_or(0);
        EXPECT_EQ(tavo::last_foreign_foreground().load(), c.remembered) << c.front.value_or(0);
    }
}

TEST_F(Foreground, ForegroundProcessNeedsAWindowWithAKnownProcess) {
    EXPECT_EQ(tavo::foreground_process_id(app), std::nullopt);
    desk.wins.foreground = 2;
    EXPECT_EQ(tavo::foreground_process_id(app), 300u);
    desk.wins.add(9, fakes::plain_window(0, "pid unknown"));
    desk.wins.foreground = 9;
    EXPECT_EQ(tavo::foreground_process_id(app), std::nullopt);
}

TEST_F(Foreground, DialogsOfTheWindowCountAsTheWindow) {
    desk.wins.add(20, fakes::plain_window(300, "Save?"), platform::WindowId{2});
    desk.wins.add(21, fakes::plain_window(300, "Are you sure?"), platform::WindowId{20});
    desk.wins.add(30, fakes::plain_window(900, "loop a"), platform::WindowId{31});
    desk.wins.add(31, fakes::plain_window(900, "loop b"), platform::WindowId{30});
    struct Case {
        std::optional<platform::WindowId> front;
        platform::WindowId asked;
        bool in_front;
    };
    const Case cases[] = {
        {2, 2, true},   {20, 2, true}, {21, 2, true},  {21, 20, false}, {3, 2, false},
        {std::nullopt, 2, false},       {30, 2, false},  // a cycle of hints ends
    };
    for (const auto& c : cases) {
        desk.wins.foreground = c.front;
        EXPECT_EQ(tavo::is_foreground_window(app, c.asked), c.in_front) << c.front.value_or(0) << " " << c.asked;
    }
}

TEST_F(Foreground, ForceForegroundAsksOnlyWhenNeededAndReportsTheOutcome) {
    desk.wins.foreground = 2;
    EXPECT_TRUE(tavo::force_foreground(app, 2));
    EXPECT_TRUE(desk.wins.brought_to_front.empty());

    EXPECT_TRUE(tavo::force_foreground(app, 3));
    EXPECT_EQ(desk.wins.brought_to_front, (std::vector<platform::WindowId>{3}));

    desk.wins.activation_obeyed = false;
    EXPECT_FALSE(tavo::force_foreground(app, 2));
}

TEST_F(Foreground, WindowRectangles) {
    window(10, 300, "emr").visible = false;
    EXPECT_EQ(tavo::window_rect(app, 10), (tavo::WindowRect{10, 20, 800, 600}));
    EXPECT_EQ(tavo::visible_window_rect(app, 10), std::nullopt);
    EXPECT_EQ(tavo::visible_window_rect(app, 2), (tavo::WindowRect{10, 20, 800, 600}));
    EXPECT_EQ(tavo::window_rect(app, 99), std::nullopt);
}

}  // namespace
