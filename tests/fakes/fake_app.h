#pragma once
// A whole program on the fakes, as set-up leaves it: the framework and the desktop, the
// shared records, a settings file path in a temporary folder of its own, the hidden small
// windows, and the log lines as they are written. Delays wait for the manual clock.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dictation/ptt_state.h"
#include "dictation/visit_state.h"
#include "fakes/fake_desktop.h"
#include "fakes/fake_framework.h"
#include "platform/delays.h"
#include "shell/app.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"

namespace fakes {

class FakeApp {
public:
    explicit FakeApp(tavo::Settings settings = {}) : folder_(make_folder()), fw(folder_) {
        platform::use_manual_delay_clock();
        fw.states().manage(std::make_unique<tavo::AppState>(settings_path(), std::move(settings)));
        fw.states().manage(std::make_unique<tavo::PttState>());
        fw.states().manage(std::make_unique<tavo::VisitState>());
        fw.states().manage(std::make_unique<tavo::UpdateState>());
        for (const char* label : {"ptt-hud", "emr-review", "emr-assist"}) add_window(label, false);
        tavo::set_diag_log_observer([this](std::string_view line) {
            std::lock_guard lock(lines_mutex_);
            lines_.emplace_back(line);
        });
    }
    ~FakeApp() {
        platform::stop_delays();
        tavo::set_diag_log_observer({});
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    FakeApp(const FakeApp&) = delete;
    FakeApp& operator=(const FakeApp&) = delete;

    std::filesystem::path folder() const { return folder_; }
    std::filesystem::path settings_path() const { return folder_ / "settings.json"; }

    tavo::AppState& shared() { return tavo::state<tavo::AppState>(app); }
    tavo::PttState& ptt() { return tavo::state<tavo::PttState>(app); }
    tavo::Settings settings() { return shared().settings.get(); }

    void add_window(const std::string& label, bool visible = true) {
        platform::WindowSpec spec;
        spec.label = label;
        spec.visible = visible;
        (void)fw.create_window(spec);
    }

    // One 1920 x 1080 screen named "screen" at scale 1, its work area 40 pixels short.
    void use_one_screen() {
        platform::Monitor screen;
        screen.name = "screen";
        screen.rect = {0, 0, 1920, 1080};
        screen.work_area = {0, 0, 1920, 1040};
        fw.monitor_list = {screen};
    }

    // The settings file's text, or none while there is no file.
    std::optional<std::string> settings_file() const {
        std::ifstream in(settings_path(), std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Moves the manual clock on, running the main thread's queue meanwhile.
    void advance(std::chrono::milliseconds by) { platform::advance_delays(by, [this] { fw.run_posted(); }); }

    std::vector<std::string> lines() {
        std::lock_guard lock(lines_mutex_);
        return lines_;
    }
    std::vector<std::string> lines_starting(std::string_view prefix) {
        std::vector<std::string> out;
        for (const std::string& line : lines())
            if (line.starts_with(prefix)) out.push_back(line);
        return out;
    }
    void forget_lines() {
        std::lock_guard lock(lines_mutex_);
        lines_.clear();
    }
    // The events sent to one window, as "event payload".
    std::vector<std::string> events_to(const std::string& window) {
        std::vector<std::string> out;
        for (const auto& e : fw.events())
            if (e.window == window) out.push_back(e.event + " " + e.payload_json);
        return out;
    }

private:
    static std::filesystem::path make_folder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tavo-app-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        return tmpl;
    }

    std::filesystem::path folder_;

public:
    FakeFramework fw;
    FakeDesktop desk;
    tavo::App app{&fw, &desk};

private:
    std::mutex lines_mutex_;
    std::vector<std::string> lines_;
};

}  // namespace fakes
