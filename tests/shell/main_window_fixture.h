#pragma once
// A fake framework with the shell's state, the manual delay clock and a record of log lines,
// for the main window's tests. `advance` moves the clock and runs the main thread's queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/fake_framework.h"
#include "platform/delays.h"
#include "shell/app.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"

struct MainWindowFixture : ::testing::Test {
    fakes::FakeFramework fw;
    tavo::App app{&fw, nullptr};
    tavo::AppState* shared = nullptr;
    std::mutex lines_mutex;
    std::vector<std::string> lines;

    void SetUp() override {
        platform::use_manual_delay_clock();
        fw.states().manage(std::make_unique<tavo::AppState>("settings.json", tavo::Settings{}));
        shared = &tavo::state<tavo::AppState>(app);
        tavo::set_diag_log_observer([this](std::string_view line) {
            std::lock_guard lock(lines_mutex);
            lines.emplace_back(line);
        });
    }
    void TearDown() override {
        platform::stop_delays();
        tavo::set_diag_log_observer({});
    }

    void advance(std::chrono::milliseconds by) {
        platform::advance_delays(by, [this] { fw.run_posted(); });
        fw.run_posted();
    }
    std::vector<std::string> logged() {
        std::lock_guard lock(lines_mutex);
        return lines;
    }
    // Logged lines that begin with `prefix`.
    std::vector<std::string> logged(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& line : logged())
            if (line.starts_with(prefix)) out.push_back(line);
        return out;
    }
    void set_environment(tavo::Environment environment) { shared->settings.lock()->environment = environment; }
    // The main window as the builder makes it, without running the builder.
    void make_main(const std::string& url = "tavo-page://local/status.html") {
        platform::WindowSpec spec;
        spec.label = "main";
        spec.url = url;
        ASSERT_TRUE(fw.ops.create_browser_window(spec, {}));
    }
    std::vector<std::string> ops_log(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& entry : fw.ops.log())
            if (entry.starts_with(prefix)) out.push_back(entry);
        return out;
    }
};
