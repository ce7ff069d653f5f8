/*
 * Plays window events through the fake framework and checks how the installed handler answers them
 * and what it changes. Each test gets a new fake app from its fixture, which adds windows and then
 * installs the handler. The outcome of a played event says whether the close goes ahead, and the
 * tests then read back visibility, the event loop's result or the PttState fields. One fixture
 * covers close requests, the other covers moves, focus and resizing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictation/window_events.h"
#include "fakes/fake_app.h"
#include "shell/tray.h"

using platform::WindowEvent;
using platform::WindowEventOutcome;

using namespace std::chrono_literals;

namespace {

struct WindowEvents : ::testing::Test {
    fakes::FakeApp fake;
    fakes::FakeFramework& fw = fake.fw;

    void SetUp() override {
        for (const char* label : {"main", "settings", "dictation-guide", "sign-in-1"}) fake.add_window(label);
        tavo::install_window_event_handler(fake.app);
    }
    WindowEventOutcome close(const std::string& label) {
        return fw.play_window_event({label, WindowEvent::Kind::CloseRequested});
    }
    // A label the framework cannot report on counts as visible, so a missing window cannot pass a
    // check that expects a hidden one.
    bool visible(const std::string& label) { return fw.window_visible(label).value_or(true); }
};

TEST_F(WindowEvents, ClosingTheProgramsOwnWindowsHidesThem) {
    for (const char* label : {"main", "settings", "dictation-guide"}) {
        SCOPED_TRACE(label);
        EXPECT_EQ(close(label), WindowEventOutcome::Prevent);
        EXPECT_FALSE(visible(label));
        EXPECT_TRUE(fw.window_exists(label));  // the same window comes back on reopen
    }
    EXPECT_EQ(fw.run_event_loop(), -1) << "the program keeps running with every window hidden";
}

TEST_F(WindowEvents, OtherWindowsClose) {
    EXPECT_EQ(close("sign-in-1"), WindowEventOutcome::Proceed);
    // SetUp adds no window with this label, so the answer here rests on the label alone.
    EXPECT_EQ(close("emr-review"), WindowEventOutcome::Proceed);
    EXPECT_TRUE(visible("main"));
    EXPECT_EQ(fw.run_event_loop(), -1);
}

TEST_F(WindowEvents, HidingAHiddenWindowAgainIsHarmless) {
    ASSERT_TRUE(fw.hide_window("settings"));
    EXPECT_EQ(close("settings"), WindowEventOutcome::Prevent);
    fw.remove_window("settings");  // gone meanwhile: the hide error is ignored
    EXPECT_EQ(close("settings"), WindowEventOutcome::Prevent);
}

TEST_F(WindowEvents, WithoutATrayClosingMainQuits) {
    fw.system_tray.has_tray = false;
    // Building succeeds even when there is no tray, so success does not mean a tray exists;
    // tray_available tells the two cases apart.
    ASSERT_TRUE(tavo::build_tray_icon(fake.app));
    ASSERT_FALSE(tavo::tray_available());

    EXPECT_EQ(close("settings"), WindowEventOutcome::Prevent);  // the tray is not needed to reopen it
    EXPECT_EQ(close("main"), WindowEventOutcome::Proceed);
    // With main allowed to close the loop ends with 0, where the tests above get -1 from a program
    // that keeps running.
    EXPECT_EQ(fw.run_event_loop(), 0);
}

}  // namespace

namespace {

struct BarWindowEvents : ::testing::Test {
    fakes::FakeApp fake;
    tavo::PttState& ptt = fake.ptt();

    void SetUp() override {
        fake.add_window("main");
        tavo::install_window_event_handler(fake.app);
        platform::Monitor screen;
        screen.name = "screen";
        screen.rect = {0, 0, 1920, 1080};
        screen.work_area = {0, 0, 1920, 1040};
        fake.fw.monitor_list = {screen};
    }
    WindowEventOutcome play(const std::string& label, WindowEvent::Kind kind, bool focused = false) {
        WindowEvent event{label, kind};
        event.focused = focused;
        return fake.fw.play_window_event(event);
    }
};

TEST_F(BarWindowEvents, ADragOfTheBarIsRememberedForItsScreen) {
    ptt.tracking_moves.store(true);
    fake.fw.frames["ptt-hud"] = {{100, 424, 784, 76}, 1.0};
    EXPECT_EQ(play("ptt-hud", WindowEvent::Kind::Moved), WindowEventOutcome::Proceed);
    // The anchor is the bar's bottom right corner: 100 + 784 = 884 and 424 + 76 = 500.
    EXPECT_EQ(ptt.bar_anchor.get(), (tavo::BarAnchor{884, 500}));
    fake.advance(500ms);
    // The anchor is checked right after the event, the saved position after 500 ms on the fake
    // clock. It holds the left edge 100 and the bottom edge 500, under a key made of the screen's
    // name and origin.
    EXPECT_EQ(fake.settings().dictation.hudPositions, (std::vector<tavo::HudPosition>{{"screen@0,0", 100, 500}}));

    // Other windows' moves, and a bar whose frame cannot be read, change nothing.
    const auto moves = ptt.bar_moves.load();
    play("main", WindowEvent::Kind::Moved);
    fake.fw.frames.erase("ptt-hud");
    play("ptt-hud", WindowEvent::Kind::Moved);
    EXPECT_EQ(ptt.bar_moves.load(), moves);
}

TEST_F(BarWindowEvents, TheMainWindowsFocusAndSizeStartTheFollowCheck) {
    const auto before = ptt.follow_generation.load();
    play("main", WindowEvent::Kind::Focused, true);
    EXPECT_TRUE(ptt.main_focused.load());
    play("main", WindowEvent::Kind::Resized);
    play("settings", WindowEvent::Kind::Resized);  // not the main window
    // Gaining focus adds one and main's resize adds one; the settings resize adds nothing.
    EXPECT_EQ(ptt.follow_generation.load(), before + 2);
    EXPECT_EQ(play("main", WindowEvent::Kind::CloseRequested), WindowEventOutcome::Prevent);
    EXPECT_FALSE(ptt.main_focused.load()) << "a hidden main window no longer counts as focused";
    EXPECT_EQ(ptt.follow_generation.load(), before + 3);
}

}  // namespace
