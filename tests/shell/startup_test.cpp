#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include "assist/assist_state.h"
#include "dictation/ptt_state.h"
#include "dictation/visit_state.h"
#include "emr/emr_state.h"
#include "fakes/fake_desktop.h"
#include "fakes/fake_framework.h"
#include "platform/delays.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/process_values.h"
#include "shell/startup.h"

namespace {

std::vector<std::string> thread_names() {
    std::vector<std::string> names;
    DIR* dir = opendir("/proc/self/task");
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    closedir(dir);
    return names;
}

std::filesystem::path temp_root() {
    auto root = std::filesystem::temp_directory_path() /
                ("tavo-startup-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    return root;
}

struct StartupFixture : ::testing::Test {
    std::filesystem::path root = temp_root();
    // Set-up starts threads that live on after the test body: the fakes are never freed.
    fakes::FakeFramework& fw = *new fakes::FakeFramework(root);
    fakes::FakeDesktop& desk = *new fakes::FakeDesktop;
    tavo::App app{&fw, &desk};
    std::vector<std::string> lines;
    std::mutex lines_mutex;

    void SetUp() override {
        // The main window's builder waits for the test's clock, so it never outlives `fw`.
        platform::use_manual_delay_clock();
        tavo::record_start_instant();
        tavo::set_diag_log_observer([this](std::string_view line) {
            std::lock_guard lock(lines_mutex);
            lines.emplace_back(line);
        });
    }
    void TearDown() override {
        platform::stop_delays();
        tavo::set_diag_log_observer({});
        std::filesystem::remove_all(root);
    }
    std::vector<std::string> logged() {
        std::lock_guard lock(lines_mutex);
        return lines;
    }
};

std::uint64_t ms_of(const std::string& line) {
    auto at = line.rfind("(+");
    return std::stoull(line.substr(at + 2));
}

}  // namespace

TEST_F(StartupFixture, StepsRunInOrderAndRegisterEveryRecord) {
    ASSERT_TRUE(tavo::setup_app(app, {}));
    auto log = logged();
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0], "startup: TAVO Desktop 0.2.53 on linux (x86_64)");
    EXPECT_TRUE(log[1].starts_with("startup: setup begins (+")) << log[1];

    auto index_of = [&](const std::string& prefix) {
        auto it = std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(prefix); });
        return it == log.end() ? -1 : static_cast<int>(it - log.begin());
    };
    int update = index_of("update: no update channel in this build");
    int a11y = index_of("accessibility: true");
    int ready = index_of("startup: tray and hotkeys ready (+");
    int open = index_of("action: Open");
    ASSERT_GE(update, 0);
    EXPECT_LT(update, a11y);
    EXPECT_LT(a11y, ready);
    EXPECT_LT(ready, open);
    EXPECT_GE(ms_of(log[ready]), ms_of(log[1]));
    EXPECT_EQ(std::count(log.begin(), log.end(), "action: Open"), 1);
    EXPECT_EQ(desk.a11y.enable_calls, 1);

    const std::vector<std::type_index> expected = {
        typeid(tavo::AppState), typeid(tavo::PttState), typeid(tavo::VisitState),
        typeid(tavo::UpdateState), typeid(tavo::EmrState), typeid(tavo::AssistState),
    };
    EXPECT_EQ(fw.states().registration_order(), expected);
    EXPECT_EQ(tavo::state<tavo::AppState>(app).settings_path, root / "config" / "settings.json");

    // The log file is open in the log folder.
    EXPECT_TRUE(std::filesystem::exists(root / "logs" / "tavo-desktop.log"));
}

TEST_F(StartupFixture, KeyEventThreadIsNamedAndTheSinkIsSet) {
    ASSERT_TRUE(tavo::setup_app(app, {}));
    auto names = thread_names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "ptt-key-events"), 1);
    ASSERT_NE(tavo::key_event_sink().get(), nullptr);
    for (tavo::PttKeyEvent event : {0, 1, 2, 3}) tavo::send_key_event(event);  // never blocks the hook
}

TEST_F(StartupFixture, CommandLineActionReplacesOpen) {
    ASSERT_TRUE(tavo::setup_app(app, {"--settings"}));
    auto log = logged();
    EXPECT_EQ(std::count(log.begin(), log.end(), "action: Settings"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "action: Open"), 0);
}

TEST_F(StartupFixture, MissingConfigurationFolderFailsStartUp) {
    fw.fail_config_dir = true;
    auto result = tavo::setup_app(app, {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "no configuration folder");
}
