/*
 * Checks the switch that prints a one-line report on the EMR window instead of starting the
 * program. The tests go from the inside out: first the recognition of the switch in argv, then the
 * report line built from a fake desktop, then the whole program entry with a launcher that objects
 * to a normal start. Report lines are compared as complete strings, so a change to wording,
 * spacing or punctuation has to be made here too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emr/foreground_hook.h"
#include "fakes/fake_desktop.h"
#include "shell/app_main.h"
#include "shell/window_check.h"

namespace {

// argv as the program receives it.
struct Args {
    std::vector<std::string> words;
    std::vector<char*> pointers;
    // The pointers are taken from the words member after the move, so they refer to strings this
    // object owns. A copied Args would still point into the strings of the original.
    explicit Args(std::vector<std::string> given) : words(std::move(given)) {
        for (auto& word : words) pointers.push_back(word.data());
        // argv ends with a null pointer that argc leaves out: two words give three pointers and an
        // argc of 2.
        pointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
    char** argv() { return pointers.data(); }
};

TEST(WindowCheck, SwitchAnywhereExactlyAsWritten) {
    struct Case {
        std::vector<std::string> args;
        bool check;
    };
    const Case cases[] = {
        {{"tavo-desktop", "--emr-window-check"}, true},
        {{"tavo-desktop", "--settings", "--emr-window-check", "tavo://x"}, true},
        {{"--emr-window-check"}, true},  // even as the program's own path
        {{"tavo-desktop", "--EMR-WINDOW-CHECK"}, false},
        {{"tavo-desktop", "--emr-window-check=1"}, false},
        {{"tavo-desktop", "emr-window-check"}, false},
        {{"tavo-desktop"}, false},
    };
    for (const auto& c : cases) {
        Args args(c.args);
        EXPECT_EQ(tavo::is_window_check(args.argc(), args.argv()), c.check) << testing::PrintToString(c.args);
    }
}

// desk is declared before app because app receives its address; members are destroyed in reverse
// order, so the desktop outlives the app.
struct WindowCheckLine : ::testing::Test {
    fakes::FakeDesktop desk;
    tavo::App app{nullptr, &desk};

    void SetUp() override {
        // This value lives outside the fixture, so a window remembered by an earlier test would
        // otherwise carry over into this one.
        tavo::last_foreign_foreground().store(0);
        // Windows with this pid count as the program's own and are reported as [TAVO].
        desk.procs.own_pid = 4242;
    }
    void window(platform::WindowId id, std::uint32_t pid, const std::string& exe, double width = 800) {
        // Paths are stored per pid, not per window: "emr" with pid 300 gives "/opt/emr/emr", and a
        // second window with pid 300 would replace that path.
        desk.procs.image_paths[pid] = "/opt/" + exe + "/" + exe;
        desk.wins.add(id, fakes::plain_window(pid, exe, width, 600));
    }
};

TEST_F(WindowCheckLine, EmptyDesktopReadsNone) {
    EXPECT_EQ(tavo::emr_window_check_line(app),
              "[tavo-desktop] emr window check: in front none; chosen: none; windows: ; identity: none");
}

TEST_F(WindowCheckLine, EmrInFrontIsChosenWithoutASite) {
    window(1, 300, "emr");
    window(2, 4242, "tavo-desktop");
    desk.wins.foreground = 1;
    EXPECT_EQ(tavo::emr_window_check_line(app),
              "[tavo-desktop] emr window check: in front emr; chosen: emr; windows: emr [ok] <- chosen, tavo-desktop "
              "[TAVO]; identity: app emr · site not read");
}

TEST_F(WindowCheckLine, UnusableWindowInFrontChoosesNothing) {
    // A width of 180 instead of the default 800 is enough for [too small]; being in front does not
    // make up for it.
    window(1, 300, "browser", 180);
    desk.wins.foreground = 1;
    EXPECT_EQ(tavo::emr_window_check_line(app),
              "[tavo-desktop] emr window check: in front browser; chosen: none; windows: browser [too small]; "
              "identity: none");
}

TEST_F(WindowCheckLine, BrowserIdentityNamesItsSite) {
    window(1, 300, "firefox");
    desk.wins.foreground = 1;
    auto root = fakes::fake_element(platform::ElementRole::Other, 300);
    auto bar = fakes::adopt(root, fakes::fake_element(platform::ElementRole::Edit, 300));
    bar->value = platform::ElementValue{"https://chart.example.org/visit/1", false};
    // The tree is tied to the window by id 1. The site comes from the address in the edit element
    // below the root, cut to its host, so "/visit/1" does not appear in the report.
    desk.tree.windows.push_back({1, root});
    EXPECT_EQ(tavo::emr_window_check_line(app),
              "[tavo-desktop] emr window check: in front firefox; chosen: firefox; windows: firefox [ok] <- chosen; "
              "identity: app firefox · site chart.example.org");
}

TEST_F(WindowCheckLine, UnreadableExecutableInFrontReadsNone) {
    // Added without the window helper, so pid 300 has no executable path. The window is still
    // chosen, but its name is empty, which explains the doubled spaces in the expected line.
    desk.wins.add(1, fakes::plain_window(300, "chart"));
    desk.wins.foreground = 1;
    EXPECT_EQ(tavo::emr_window_check_line(app),
              "[tavo-desktop] emr window check: in front none; chosen: ; windows:  [ok] <- chosen; identity: app  · "
              "site not read");
}

// A launcher that fails the test when anything of the normal start is reached.
class CheckOnlyLauncher : public platform::Launcher {
public:
    void register_page_scheme() override { ADD_FAILURE() << "page scheme registered"; }
    std::unique_ptr<platform::Framework> make_framework(int&, char**) override {
        // ADD_FAILURE records the failure and carries on, so a return value is still needed.
        ADD_FAILURE() << "framework made";
        return nullptr;
    }
    std::unique_ptr<platform::Desktop> make_desktop(platform::Framework&) override {
        ADD_FAILURE() << "framework desktop made";
        return nullptr;
    }
    std::unique_ptr<platform::Desktop> make_check_desktop() override {
        // Counted so that the test can require exactly one desktop for the check.
        ++check_desktops;
        return std::make_unique<fakes::FakeDesktop>();
    }
    int check_desktops = 0;
};

TEST(WindowCheck, ProgramEntryPrintsOneLineAndEndsWithoutAFramework) {
    CheckOnlyLauncher launcher;
    // "--new-visit" comes first to show that the check wins over another switch.
    Args args({"tavo-desktop", "--new-visit", "--emr-window-check"});
    // Capturing has to begin before app_main runs, since the line goes to stderr.
    testing::internal::CaptureStderr();
    const int status = tavo::app_main(args.argc(), args.argv(), launcher);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(launcher.check_desktops, 1);
    EXPECT_EQ(printed, "[tavo-desktop] emr window check: in front none; chosen: none; windows: ; identity: none\n");
}

}  // namespace
