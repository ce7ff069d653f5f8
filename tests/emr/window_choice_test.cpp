#include <gtest/gtest.h>

#include <fmt/format.h>

#include "desktop_fixture.h"
#include "emr/window_choice.h"
#include "emr/window_info.h"

namespace {

constexpr std::uint32_t own = 4242;

struct WindowChoice : emr_test::DesktopFixture {
    void SetUp() override {
        DesktopFixture::SetUp();
        desk.procs.own_pid = own;
    }
};

TEST_F(WindowChoice, TriggerProcessGetsItsTopUsableWindow) {
    window(1, own, "tavo-desktop");
    window(2, 300, "emr", 150, 100);  // the EMR's small palette, above its main window
    window(3, 300, "emr");
    window(4, 400, "notes");

    auto choice = tavo::choose_emr_window(app, true, 300, own);
    ASSERT_TRUE(choice.found);
    EXPECT_EQ(choice.hwnd, 3u);
    EXPECT_EQ(choice.pid, 300u);
    EXPECT_EQ(choice.rect, (tavo::WindowRect{10, 20, 800, 600}));
    EXPECT_EQ(choice.description,
              "chosen: emr; windows: tavo-desktop [TAVO], emr [too small], emr [ok] <- chosen, notes [ok]");
}

TEST_F(WindowChoice, FallsBackToTheLastForeignForegroundProcess) {
    window(1, 300, "zoom");
    window(2, 500, "emr");
    tavo::last_foreign_foreground().store(500);

    struct Case {
        const char* name;
        bool known;
        std::uint32_t trigger;
    };
    const Case cases[] = {
        {"trigger without a usable window", true, 300},
        {"trigger process without windows", true, 999},
        {"trigger is this program", true, own},
        {"no trigger", false, 0},
    };
    for (const auto& c : cases) {
        auto choice = tavo::choose_emr_window(app, c.known, c.trigger, own);
        EXPECT_TRUE(choice.found) << c.name;
        EXPECT_EQ(choice.hwnd, 2u) << c.name;
    }
}

TEST_F(WindowChoice, NeverChoosesThisProgramOrAnotherCopy) {
    window(1, own, "tavo-desktop");
    window(2, 600, "tavo-desktop");  // another copy, running as another process
    window(3, 700, "TAVO Desktop");
    tavo::last_foreign_foreground().store(600);

    for (std::uint32_t trigger : {own, 600u, 700u}) {
        auto choice = tavo::choose_emr_window(app, true, trigger, own);
        EXPECT_FALSE(choice.found) << trigger;
        EXPECT_EQ(choice.description,
                  "chosen: none; windows: tavo-desktop [TAVO], tavo-desktop [TAVO], TAVO Desktop [TAVO]");
    }
}

TEST_F(WindowChoice, UnlistedWindowsAreNeitherDescribedNorChosen) {
    window(1, 300, "emr").minimised = true;
    window(2, 300, "emr").visible = false;
    window(3, 300, "emr").cloaked = true;  // on another virtual desktop
    window(4, 300, "emr").rect.reset();
    window(5, 0, "emr");
    auto choice = tavo::choose_emr_window(app, true, 300, own);
    EXPECT_FALSE(choice.found);
    EXPECT_EQ(choice.description, "chosen: none; windows: ");
}

TEST_F(WindowChoice, DescriptionListsTwelveWindowsButTheChoiceSeesAll) {
    for (platform::WindowId id = 1; id <= 13; ++id)
        window(id, static_cast<std::uint32_t>(300 + id), fmt::format("tool{}", id), 100, 100);
    window(14, 400, "emr");

    auto choice = tavo::choose_emr_window(app, true, 400, own);
    ASSERT_TRUE(choice.found);
    EXPECT_EQ(choice.hwnd, 14u);
    std::string listed;
    for (int i = 1; i <= 12; ++i) listed += fmt::format("{}tool{} [too small]", i > 1 ? ", " : "", i);
    EXPECT_EQ(choice.description, "chosen: emr; windows: " + listed);
}

TEST_F(WindowChoice, UnreadableExecutableIsListedWithAnEmptyName) {
    desk.wins.add(1, fakes::plain_window(300, "chart"));
    auto choice = tavo::choose_emr_window(app, true, 300, own);
    EXPECT_TRUE(choice.found);
    EXPECT_EQ(choice.description, "chosen: ; windows:  [ok] <- chosen");
}

TEST_F(WindowChoice, CollectsEachWindowOwningProcessOnce) {
    window(1, 300, "emr");
    window(2, 0, "nobody");
    window(3, 400, "notes");
    window(4, 300, "emr");
    EXPECT_EQ(tavo::collect_process_windows(app), (std::vector<std::uint32_t>{300, 400}));
}

}  // namespace
