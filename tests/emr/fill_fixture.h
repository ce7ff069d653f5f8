#pragma once
// The fill against a small fake EMR form: four SOAP fields and a Sign button in a window at
// 100,50 whose screenshot is 800 x 600 (screenshot pixels are screen pixels less 100,50), a
// clock whose waits pass at once, and the "emr:" log lines as written.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "emr/fill.h"
#include "emr/fill_result.h"
#include "emr/paste_clock.h"
#include "fakes/fake_emr.h"
#include "fakes/fake_framework.h"
#include "paste_fixture.h"
#include "shell/app.h"
#include "shell/diag_log.h"

namespace fill_test {

// A table row's name as a test name: letters and digits, the rest "_".
inline std::string row_name(const char* text) {
    std::string name;
    for (const char* c = text; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

inline constexpr platform::WindowId emr_hwnd = 0x5100;
inline constexpr std::uint32_t emr_pid = 777;
inline const platform::ScreenRect emr_rect{100, 50, 800, 600};

// The form's fields, top to bottom, and the button under them (screen pixels).
enum Field : std::size_t { Subjective, Objective, Assessment, Plan };

struct FillScene {
    fakes::FakeFramework fw;
    fakes::FakeEmrDesktop desk;
    tavo::App app{&fw, &desk};
    paste_test::ManualClock clock;
    std::unique_ptr<fakes::FakeEmr> emr;
    std::size_t sign = 0;

    FillScene() {
        tavo::set_paste_clock(&clock);
        tavo::set_diag_log_observer([this](std::string_view line) {
            if (!line.starts_with("emr:")) return;
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
        emr = std::make_unique<fakes::FakeEmr>(desk, emr_hwnd, emr_pid, emr_rect, [this] { return clock.now(); });
        const char* labels[] = {"Subjective", "Objective", "Assessment", "Plan"};
        for (int i = 0; i < 4; ++i) {
            fakes::EmrField field;
            field.label = labels[i];
            field.rect = {120, 80.0 + 60 * i, 600, 40};
            emr->add_field(field);
        }
        sign = emr->add_button("Sign", {120, 330, 80, 30});
    }
    ~FillScene() {
        tavo::set_diag_log_observer({});
        tavo::set_paste_clock(nullptr);
    }
    FillScene(const FillScene&) = delete;
    FillScene& operator=(const FillScene&) = delete;

    tavo::EmrWindow window() const { return {emr_hwnd, emr_pid, emr_rect}; }

    // A target located on the field: its box, and its click point at the box's middle.
    tavo::FillTarget target(std::size_t field, std::string key, std::string text) {
        const platform::ScreenRect& r = emr->field(field).rect;
        tavo::FillTarget t;
        t.keys = {std::move(key)};
        t.text = std::move(text);
        t.fieldLabel = emr->field(field).label.empty() ? std::nullopt : std::optional(emr->field(field).label);
        t.box = {r.x - emr_rect.x, r.y - emr_rect.y, r.width, r.height};
        t.click = {t.box.x + t.box.width / 2, t.box.y + t.box.height / 2};
        return t;
    }
    // The four SOAP sections, one per field.
    std::vector<tavo::FillTarget> soap() {
        return {target(Subjective, "subjective", "Cough for three days."),
                target(Objective, "objective", "Chest clear."),
                target(Assessment, "assessment", "Viral bronchitis."),
                target(Plan, "plan", "Fluids and rest.")};
    }

    std::vector<tavo::FillResult> fill(const std::vector<tavo::FillTarget>& targets) {
        return tavo::fill_targets(app, window(), 800, 600, targets);
    }

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool logged(std::string_view part) const {
        for (const auto& line : lines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    // The EMR's events that begin with `prefix`, in order.
    std::vector<std::string> emr_events(std::string_view prefix) const {
        std::vector<std::string> out;
        for (const auto& e : emr->events)
            if (e.starts_with(prefix)) out.push_back(e);
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace fill_test
