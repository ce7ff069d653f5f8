// Building and showing the main window against the fake framework: the three attempts, the
// lasting status, one builder at a time, the first address, and the operations on an
// existing window.
#include "main_window_fixture.h"

#include "shell/bring_to_front.h"
#include "shell/main_window.h"
#include "shell/status_line.h"

namespace {

using namespace std::chrono_literals;
using tavo::Environment;
using tavo::LaunchAction;

constexpr const char* home_status = "tavo-page://local/status.html?env=production&target=https%3A%2F%2Fprod.tavo.test";

struct MainWindow : MainWindowFixture {
    int creates() { return static_cast<int>(ops_log("create main").size()); }
};

TEST_F(MainWindow, BuiltThroughTheStatusPageWithItsAttributesAndShown) {
    tavo::show_main_window(app, LaunchAction::Open);
    advance(0ms);
    auto windows = fw.windows();
    ASSERT_TRUE(windows.contains("main"));
    const auto& spec = windows.at("main");
    EXPECT_EQ(spec.url, home_status);
    EXPECT_EQ(spec.title, "TAVO");
    EXPECT_EQ(spec.width, 1240);
    EXPECT_EQ(spec.height, 860);
    EXPECT_TRUE(spec.visible && spec.resizable && spec.decorations && spec.focus && !spec.always_on_top);
    auto options = fw.ops.options("main");
    ASSERT_TRUE(options);
    EXPECT_EQ(options->min_width, 420);
    EXPECT_EQ(options->min_height, 520);
    EXPECT_TRUE(options->autoplay_without_gesture);
    EXPECT_TRUE(options->page_may_write_clipboard);
    // The bridge as the build embedded it, with the service domain filled in.
    EXPECT_NE(options->top_frame_script.find("__tavoDesktopBridge"), std::string::npos);
    EXPECT_NE(options->top_frame_script.find("\"tavo.test\""), std::string::npos);
    EXPECT_EQ(options->top_frame_script.find("@TAVO_"), std::string::npos);
    EXPECT_TRUE(options->hooks.page_load && options->hooks.new_window && options->hooks.download_requested &&
                options->hooks.download_finished && options->hooks.title_changed && options->hooks.popup_failed);

    EXPECT_EQ(fw.ops.log(), (std::vector<std::string>{"create main", "permission-handler main", "unminimize main",
                                                       "show main", "focus main"}));
    EXPECT_TRUE(fw.ops.permission_handler("main"));
    EXPECT_FALSE(shared->main_window_opening.load());
    EXPECT_EQ(fw.ops.calls_off_main(), 0);
}

TEST_F(MainWindow, ThreeFailedAttemptsWithTheirPausesThenTheLastingStatus) {
    fw.ops.create_failures = 3;
    tavo::show_main_window(app, LaunchAction::Open);
    advance(0ms);
    EXPECT_EQ(creates(), 1);
    advance(1499ms);
    EXPECT_EQ(creates(), 1);
    advance(1ms);
    EXPECT_EQ(creates(), 2);
    EXPECT_TRUE(shared->main_window_opening.load());
    advance(2999ms);
    EXPECT_EQ(creates(), 2);
    advance(1ms);
    EXPECT_EQ(creates(), 3);

    EXPECT_EQ(logged("could not open"),
              (std::vector<std::string>{"could not open the TAVO window (attempt 1 of 3): the web view could not start",
                                        "could not open the TAVO window (attempt 2 of 3): the web view could not start",
                                        "could not open the TAVO window (attempt 3 of 3): the web view could not start"}));
    EXPECT_FALSE(fw.window_exists("main"));
    EXPECT_FALSE(shared->main_window_opening.load());
    EXPECT_EQ(shared->status.get(), "TAVO window could not open; use the tray to try again");
    // Lasting: no auto-clear.
    advance(tavo::status_clear_delay * 2);
    EXPECT_EQ(shared->status.get(), "TAVO window could not open; use the tray to try again");
    advance(10s);
    EXPECT_EQ(creates(), 3);

    // The tray's Open tries again.
    tavo::show_main_window(app, LaunchAction::Open);
    advance(0ms);
    EXPECT_TRUE(fw.window_exists("main"));
}

TEST_F(MainWindow, AFailedAttemptsLeftoverWindowIsRemovedBeforeTheNext) {
    fw.ops.create_failures = 1;
    fw.ops.leave_window_on_failure = true;
    tavo::show_main_window(app, LaunchAction::Open);
    advance(0ms);
    EXPECT_FALSE(fw.window_exists("main"));
    advance(1500ms);
    EXPECT_TRUE(fw.window_exists("main"));
    EXPECT_EQ(ops_log("create"), (std::vector<std::string>{"create main", "create main"}));
    EXPECT_EQ(ops_log("destroy"), (std::vector<std::string>{"destroy main"}));
    EXPECT_FALSE(shared->main_window_opening.load());
}

TEST_F(MainWindow, OneBuilderAtATime) {
    fw.ops.create_failures = 1;
    tavo::show_main_window(app, LaunchAction::Open);
    tavo::show_main_window(app, LaunchAction::NewVisit);
    advance(0ms);
    tavo::show_main_window(app, LaunchAction::Open);  // while the builder waits for its second attempt
    advance(1500ms);
    EXPECT_EQ(creates(), 2);
    EXPECT_EQ(fw.windows().at("main").url, home_status);
    advance(5s);
    EXPECT_EQ(creates(), 2);
}

TEST_F(MainWindow, TheFirstAddressIsTheStoredOneAndTheEnvironmentIsTheThreads) {
    set_environment(Environment::Staging);
    shared->pending_main_url.set("https://app.tavo.test/auth?code=1");
    tavo::show_main_window(app, LaunchAction::NewVisit);
    set_environment(Environment::Production);  // changed after the thread began: not used
    advance(0ms);
    const auto spec = fw.windows().at("main");
    EXPECT_EQ(spec.url,
              "tavo-page://local/status.html?env=staging&target=https%3A%2F%2Fapp.tavo.test%2Fauth%3Fcode%3D1");
    EXPECT_EQ(spec.title, "TAVO (Staging)");
    EXPECT_FALSE(shared->pending_main_url.get());
}

TEST_F(MainWindow, NewVisitWithoutAStoredAddressOpensTheNewVisitPage) {
    tavo::show_main_window(app, LaunchAction::NewVisit);
    advance(0ms);
    EXPECT_EQ(fw.windows().at("main").url,
              "tavo-page://local/status.html?env=production&target=https%3A%2F%2Fprod.tavo.test%2Fvisits%3F"
              "openNewVisit%3Dtrue");
}

TEST_F(MainWindow, AnAddressStoredDuringTheBuildIsOpenedOnceTheWindowExists) {
    fw.ops.create_failures = 1;
    tavo::show_main_window(app, LaunchAction::Open);
    advance(0ms);
    shared->pending_main_url.set("https://prod.tavo.test/auth?code=2");
    advance(1500ms);
    EXPECT_EQ(ops_log("navigate"),
              (std::vector<std::string>{"navigate main tavo-page://local/status.html?env=production&target="
                                        "https%3A%2F%2Fprod.tavo.test%2Fauth%3Fcode%3D2"}));
    EXPECT_EQ(ops_log("focus").size(), 2u);
    EXPECT_FALSE(shared->pending_main_url.get());
}

TEST_F(MainWindow, AnAddressStoredDuringAFailedBuildIsKeptForTheNext) {
    fw.ops.create_failures = 3;
    tavo::show_main_window(app, LaunchAction::Open);
    advance(0ms);
    shared->pending_main_url.set("https://prod.tavo.test/auth?code=3");
    advance(5s);
    EXPECT_EQ(shared->pending_main_url.get(), std::optional<std::string>("https://prod.tavo.test/auth?code=3"));
    tavo::show_main_window(app, LaunchAction::Open);
    advance(0ms);
    EXPECT_EQ(fw.windows().at("main").url,
              "tavo-page://local/status.html?env=production&target=https%3A%2F%2Fprod.tavo.test%2Fauth%3Fcode%3D3");
}

TEST_F(MainWindow, AMicrophoneHandlerThatCannotBeRegisteredIsLogged) {
    fw.ops.permission_handler_error = "the web view refused";
    tavo::show_main_window(app, LaunchAction::Open);
    advance(0ms);
    EXPECT_TRUE(fw.window_exists("main"));
    EXPECT_EQ(logged("microphone"), (std::vector<std::string>{"microphone permission handler: the web view refused"}));
}

TEST_F(MainWindow, AnExistingWindowIsBroughtToTheFrontAndSentHomeOnlyForNewVisit) {
    make_main("https://prod.tavo.test/visits/9");
    tavo::show_main_window(app, LaunchAction::Open);
    advance(0ms);
    EXPECT_EQ(creates(), 1);  // the fixture's own
    EXPECT_TRUE(ops_log("navigate").empty());
    EXPECT_EQ(ops_log("unminimize").size(), 1u);

    set_environment(Environment::Staging);
    tavo::show_main_window(app, LaunchAction::NewVisit);
    advance(0ms);
    EXPECT_EQ(fw.ops.title("main"), "TAVO (Staging)");
    EXPECT_EQ(ops_log("navigate"),
              (std::vector<std::string>{"navigate main tavo-page://local/status.html?env=staging&target="
                                        "https%3A%2F%2Fapp.tavo.test%2Fvisits%3FopenNewVisit%3Dtrue"}));
    // Bring to front clears the minimised state, then shows, then focuses.
    auto log = fw.ops.log();
    std::vector<std::string> tail(log.end() - 3, log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"unminimize main", "show main", "focus main"}));
}

TEST_F(MainWindow, NavigateHomeWithoutAWindowDoesNothing) {
    tavo::navigate_main_home(app, LaunchAction::NewVisit);
    EXPECT_TRUE(fw.ops.log().empty());
    EXPECT_FALSE(fw.window_exists("main"));
}

TEST_F(MainWindow, OpenInMainWindowTakesOnlyServiceAddresses) {
    make_main();
    const std::vector<std::pair<std::string, bool>> rows{
        {"https://prod.tavo.test/visits/4", true},
        {"https://auth.tavo.test/", true},
        {"http://prod.tavo.test/visits/4", false},
        {"https://evil.test/", false},
        {"not an address", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& [text, opened] : rows) {
        auto before = ops_log("navigate").size();
        tavo::open_in_main_window(app, text);
        EXPECT_EQ(ops_log("navigate").size() - before, opened ? 1u : 0u) << text;
    }
    EXPECT_EQ(ops_log("navigate").front(), "navigate main https://prod.tavo.test/visits/4");
}

TEST_F(MainWindow, OpenInMainWindowWithoutAWindowOpensIt) {
    tavo::open_in_main_window(app, "https://prod.tavo.test/visits/4");
    advance(0ms);
    EXPECT_EQ(fw.windows().at("main").url, home_status);
}

TEST_F(MainWindow, TheStatusPageForAnAddressAndAReason) {
    tavo::show_status_page(app, *tavo::parse_web_address("https://prod.tavo.test/x"), "load");
    EXPECT_TRUE(ops_log("navigate").empty());  // no window: only the log line
    make_main();
    set_environment(Environment::Staging);
    tavo::show_status_page(app, *tavo::parse_web_address("https://prod.tavo.test/x?y=1"), "server-502");
    EXPECT_EQ(ops_log("navigate"),
              (std::vector<std::string>{"navigate main tavo-page://local/status.html?env=staging&target="
                                        "https%3A%2F%2Fprod.tavo.test%2Fx%3Fy%3D1&reason=server-502"}));
    EXPECT_TRUE(ops_log("focus").empty());
    EXPECT_EQ(logged("tavo unreachable"), (std::vector<std::string>{"tavo unreachable (load): prod.tavo.test",
                                                                    "tavo unreachable (server-502): prod.tavo.test"}));
}

TEST_F(MainWindow, BringToFrontIgnoresEachStepsError) {
    tavo::bring_to_front(app, "settings");
    EXPECT_EQ(fw.ops.log(), (std::vector<std::string>{"unminimize settings", "show settings", "focus settings"}));
}

}  // namespace
