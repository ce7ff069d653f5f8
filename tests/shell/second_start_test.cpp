#include <gtest/gtest.h>

#include "assist/assist_state.h"
#include "fakes/fake_desktop.h"
#include "fakes/fake_framework.h"
#include "platform/delays.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/single_instance.h"

namespace {

std::vector<std::string> route(std::vector<std::string> arguments) {
    // The main window's builder waits for the test's clock, so it never outlives `fw`.
    platform::use_manual_delay_clock();
    // Workers started by the actions may outlive this call: the fakes are never freed.
    auto& fw = *new fakes::FakeFramework;
    auto& desk = *new fakes::FakeDesktop;
    tavo::App app{&fw, &desk};
    fw.states().manage(std::make_unique<tavo::AppState>("settings.json", tavo::Settings{}));
    fw.states().manage(std::make_unique<tavo::AssistState>());
    std::vector<std::string> lines;
    tavo::set_diag_log_observer([&](std::string_view line) { lines.emplace_back(line); });
    tavo::on_second_instance(app, {std::move(arguments), ""});
    tavo::set_diag_log_observer({});
    return lines;
}

}  // namespace

TEST(SecondStart, RoutesArgumentsToActions) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        {"bare start shows the main window", {"prog"}, {}},
        {"actions in order", {"prog", "--emr-assist", "--settings"}, {"action: EmrAssist", "action: Settings"}},
        {"the program path names no action", {"--settings"}, {}},
        {"unknown word alone shows the main window", {"prog", "--bogus"}, {}},
        {"a link alone is left to link handling", {"prog", "TAVO://auth?code=1&state=2"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(route(c.arguments), c.logged) << c.name;
}

TEST(SecondStart, TheShownWindowTakesTheFocusForTheLaunchThatAskedForIt) {
    platform::use_manual_delay_clock();
    auto& fw = *new fakes::FakeFramework;
    auto& desk = *new fakes::FakeDesktop;
    tavo::App app{&fw, &desk};
    fw.states().manage(std::make_unique<tavo::AppState>("settings.json", tavo::Settings{}));
    platform::WindowSpec main;
    main.label = "main";
    ASSERT_TRUE(fw.ops.create_browser_window(main, {}));

    // A bare second start: the existing main window is restored, shown and focused, with the
    // launch's id handed to the framework first.
    tavo::on_second_instance(app, {{"prog"}, "launcher-1_TIME4242"});
    EXPECT_EQ(fw.launch_startup_ids(), std::vector<std::string>{"launcher-1_TIME4242"});
    EXPECT_EQ(fw.ops.log(),
              (std::vector<std::string>{"create main", "unminimize main", "show main", "focus main"}));

    // A start without an id clears the one before, so a later focus does not speak for it.
    tavo::on_second_instance(app, {{"prog", "tavo://auth?code=1&state=2"}, ""});
    EXPECT_EQ(fw.launch_startup_ids(), (std::vector<std::string>{"launcher-1_TIME4242", ""}));
    EXPECT_EQ(fw.ops.log().size(), 4u) << "a link alone brings nothing to the front by itself";
}
