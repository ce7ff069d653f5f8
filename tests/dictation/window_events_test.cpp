#include <gtest/gtest.h>

#include <string>

#include "dictation/window_events.h"
#include "fakes/fake_app.h"
#include "shell/tray.h"

using platform::WindowEvent;
using platform::WindowEventOutcome;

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
    ASSERT_TRUE(tavo::build_tray_icon(fake.app));
    ASSERT_FALSE(tavo::tray_available());

    EXPECT_EQ(close("settings"), WindowEventOutcome::Prevent);  // the tray is not needed to reopen it
    EXPECT_EQ(close("main"), WindowEventOutcome::Proceed);
    EXPECT_EQ(fw.run_event_loop(), 0);
}

}  // namespace
