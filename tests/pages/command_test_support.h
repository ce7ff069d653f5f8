/*
 * Gives each test a throwaway program: a temporary directory, a fake framework and desktop, and an
 * App that points to both. A derived SetUp runs the base one and then start(), which registers the
 * records that shared(), status() and the commands look up; windows are opened separately by tests
 * that need them. call() goes straight to the dispatcher, and reply_of turns the result into text
 * to compare. Log lines are collected through an observer for as long as the test runs.
 */
#pragma once
// A program with its shared records over the fake framework and desktop, for calling app
// commands the way the page channel does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "assist/assist_state.h"
#include "dictation/ptt_state.h"
#include "dictation/visit_state.h"
#include "emr/emr_state.h"
#include "fakes/fake_desktop.h"
#include "fakes/fake_framework.h"
#include "pages/app_commands.h"
#include "platform/delays.h"
#include "settings/settings.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"

namespace tavo::test {

// Must be called while a test is running, since the name is built from the current test and the
// process id. Slashes, as in the names of parameterised tests, would make nested directories.
// Leftovers under the same name are removed first.
inline std::filesystem::path fresh_root(std::string_view prefix) {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(prefix) + "-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
                       info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    auto root = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "config");
    return root;
}

// A file that is missing or cannot be opened reads as empty.
inline std::string file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A text reply keeps its JSON quotes, so it cannot be mistaken for the "error: " form.
inline std::string reply_of(const AppCommandReply& reply) {
    return reply ? reply->dump() : "error: " + reply.error();
}

struct CommandFixture : ::testing::Test {
    // The order of these members counts: the file path and the framework are built from root, and
    // app keeps the addresses of fw and desk, which are destroyed after it.
    std::filesystem::path root = fresh_root("tavo-commands");
    std::filesystem::path settings_file = root / "config" / "settings.json";
    fakes::FakeFramework fw{root};
    fakes::FakeDesktop desk;
    App app{&fw, &desk};
    std::vector<std::string> lines;
    std::mutex lines_mutex;

    // The records as start-up registers them, from `settings`.
    void start(const Settings& settings = default_settings()) {
        fw.states().manage(std::make_unique<AppState>(settings_file, settings));
        fw.states().manage(std::make_unique<PttState>());
        fw.states().manage(std::make_unique<VisitState>());
        fw.states().manage(std::make_unique<EmrState>());
        fw.states().manage(std::make_unique<AssistState>());
    }

    void SetUp() override {
        // Status auto-clears wait for a clock the test never moves.
        platform::use_manual_delay_clock();
        set_diag_log_observer([this](std::string_view line) {
            // Lines may be logged from a thread other than the test's.
            std::lock_guard lock(lines_mutex);
            lines.emplace_back(line);
        });
    }
    void TearDown() override {
        // The observer holds a pointer to this fixture, so it is removed before the fixture goes
        // away.
        set_diag_log_observer({});
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    void open_windows() {
        for (const char* label : {"main", "settings", "dictation-guide", "ptt-hud", "emr-review", "emr-assist"}) {
            platform::WindowSpec spec;
            spec.label = label;
            spec.width = 10;
            spec.height = 10;
            ASSERT_TRUE(fw.create_window(spec).has_value());
        }
    }

    AppCommandReply call(std::string_view label, std::string_view command, const nlohmann::json& args = nlohmann::json::object()) {
        return dispatch_app_command(app, label, "https://prod.tavo.test", command, args);
    }

    // Returns a copy, so callers can go through the lines without holding the lock.
    std::vector<std::string> logged() {
        std::lock_guard lock(lines_mutex);
        return lines;
    }
    std::vector<std::string> logged_with(std::string_view prefix) {
        std::vector<std::string> out;
        for (auto& line : logged())
            if (line.starts_with(prefix)) out.push_back(line);
        return out;
    }

    AppState& shared() { return state<AppState>(app); }
    std::string status() { return shared().status.get(); }

    // What the system opener was handed, once its worker has run (or nothing after a while).
    std::vector<std::string> opened_eventually(std::size_t count) {
        // Waits at most 500 times 10 ms, about five seconds, and does not report a timeout itself.
        for (int i = 0; i < 500 && fw.opened().size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fw.opened();
    }
};

}  // namespace tavo::test
