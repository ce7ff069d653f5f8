#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "fakes/fake_app.h"
#include "shell/launch_actions.h"
#include "shell/secondary_windows.h"
#include "shell/startup.h"

using namespace std::chrono_literals;

namespace {

struct SecondaryWindows : ::testing::Test {
    fakes::FakeApp fake;
    fakes::FakeFramework& fw = fake.fw;
    tavo::App& app = fake.app;

    void SetUp() override {
        // Start-up has not built the cards yet in these tests.
        fw.remove_window("emr-review");
        fw.remove_window("emr-assist");
    }
    // Runs what the builder threads started and the main thread's queue.
    void settle() { fake.advance(0ms); fw.run_posted(); }
    std::vector<std::string> ops(const std::string& label) {
        std::vector<std::string> out;
        for (const auto& entry : fw.ops.log())
            if (entry.ends_with(" " + label)) out.push_back(entry);
        return out;
    }
    std::string line_with(const std::string& prefix) {
        auto lines = fake.lines_starting(prefix);
        return lines.empty() ? "(none)" : lines.front();
    }
};

// What each window is built with: the page, the title, the sizes and the attributes.
TEST_F(SecondaryWindows, EachWindowIsBuiltAsItsTableSays) {
    tavo::open_settings_window(app);
    settle();
    tavo::build_dictation_guide(app);
    tavo::build_startup_windows(app);
    settle();

    struct Row {
        const char* label;
        const char* url;
        const char* title;
        double width, height, min_width, min_height;
        bool card;
    };
    const Row rows[] = {
        {"settings", "tavo-page://local/index.html", "TAVO Desktop Settings", 560, 760, 420, 480, false},
        {"dictation-guide", "tavo-page://local/dictation.html", "Radiology dictation", 560, 720, 420, 520, false},
        {"emr-review", "tavo-page://local/emr.html", "TAVO Send to EMR", 400, 460, 0, 0, true},
        {"emr-assist", "tavo-page://local/assist.html", "TAVO EMR Assist", 360, 220, 0, 0, true},
    };
    auto windows = fw.windows();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_TRUE(windows.contains(row.label));
        const platform::WindowSpec& spec = windows.at(row.label);
        EXPECT_EQ(spec.url, row.url);
        EXPECT_EQ(spec.title, row.title);
        EXPECT_EQ(spec.width, row.width);
        EXPECT_EQ(spec.height, row.height);
        EXPECT_EQ(spec.min_width, row.min_width);
        EXPECT_EQ(spec.min_height, row.min_height);
        // A card: frameless, shadowless, fixed, hidden, see-through, above, on every desktop,
        // out of the taskbar, never focused. The others keep the defaults and are centred.
        const bool card = row.card;
        EXPECT_EQ(spec.decorations, !card);
        EXPECT_EQ(spec.shadow, !card);
        EXPECT_EQ(spec.resizable, !card);
        EXPECT_EQ(spec.visible, !card);
        EXPECT_EQ(spec.transparent, card);
        EXPECT_EQ(spec.always_on_top, card);
        EXPECT_EQ(spec.on_all_workspaces, card);
        EXPECT_EQ(spec.skip_taskbar, card);
        EXPECT_EQ(spec.focus, !card);
        EXPECT_EQ(spec.focusable, !card);
        EXPECT_EQ(spec.centered, !card);
    }
    // The two windows built on request come to the front; the cards stay as they are.
    EXPECT_EQ(ops("settings"), (std::vector<std::string>{"unminimize settings", "show settings", "focus settings"}));
    EXPECT_EQ(ops("dictation-guide"),
              (std::vector<std::string>{"unminimize dictation-guide", "show dictation-guide", "focus dictation-guide"}));
    EXPECT_TRUE(ops("emr-review").empty());
    EXPECT_TRUE(ops("emr-assist").empty());
}

TEST_F(SecondaryWindows, SettingsThatExistComeToTheFrontWithoutABuild) {
    tavo::open_settings_window(app);
    settle();
    ASSERT_TRUE(fw.hide_window("settings"));
    fake.forget_lines();

    tavo::dispatch_action(app, tavo::LaunchAction::Settings);
    settle();
    EXPECT_EQ(ops("settings").size(), 6u);  // the build's three steps, then the same three again
    EXPECT_EQ(fake.lines(), std::vector<std::string>{"action: Settings"});
}

TEST_F(SecondaryWindows, TwoSettingsRequestsBeforeTheWindowExistsBuildItOnce) {
    tavo::open_settings_window(app);
    tavo::open_settings_window(app);
    settle();
    EXPECT_EQ(fake.lines(),
              std::vector<std::string>{"could not open Settings: a window with label `settings` already exists"});
    EXPECT_EQ(ops("settings"), (std::vector<std::string>{"unminimize settings", "show settings", "focus settings"}));
}

TEST_F(SecondaryWindows, AGuideThatCannotBeBuiltOnlyLogs) {
    tavo::build_dictation_guide(app);
    tavo::build_dictation_guide(app);
    EXPECT_EQ(fake.lines(), std::vector<std::string>{
                                "could not open the dictation guide: a window with label `dictation-guide` already exists"});
    EXPECT_EQ(ops("dictation-guide").size(), 3u);
}

TEST_F(SecondaryWindows, StartUpWindowsInstallTheHookThroughTheMainThreadAndLogEachCard) {
    tavo::build_startup_windows(app);
    // Posted, not run in place, although this thread is the fake's main thread.
    EXPECT_EQ(fake.desk.wins.watch_calls, 0);
    fw.run_posted();
    EXPECT_EQ(fake.desk.wins.watch_calls, 1);

    auto lines = fake.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("startup: Send to EMR window built (+")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("startup: EMR Assist window built (+")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with(" ms)")) << lines[1];
}

TEST_F(SecondaryWindows, TheAssistCardIsBuiltWhenTheReviewCardFails) {
    fake.add_window("emr-review", false);  // taken: the review card's build fails
    tavo::build_startup_windows(app);
    auto lines = fake.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "send to EMR card: a window with label `emr-review` already exists");
    EXPECT_TRUE(lines[1].starts_with("startup: EMR Assist window built (+")) << lines[1];
    EXPECT_EQ(fw.windows().at("emr-assist").title, "TAVO EMR Assist");

    fw.remove_window("emr-review");
    fake.forget_lines();
    tavo::build_startup_windows(app);
    EXPECT_EQ(fake.lines_starting("EMR Assist card: "),
              std::vector<std::string>{"EMR Assist card: a window with label `emr-assist` already exists"});
    EXPECT_EQ(fake.lines_starting("startup: Send to EMR window built").size(), 1u);
}

TEST_F(SecondaryWindows, AMainThreadThatNeverAnswersFailsTheBuild) {
    fw.refuse_posts = true;
    // From a worker, as the real builders run; the refused post gives up at once.
    std::thread worker([this] { tavo::build_startup_windows(app); });
    worker.join();
    EXPECT_EQ(line_with("send to EMR card: "), "send to EMR card: the main thread did not build the window in time");
    EXPECT_EQ(line_with("EMR Assist card: "), "EMR Assist card: the main thread did not build the window in time");
}

}  // namespace
