/*
 * Shows the working card and keeps the app's own windows hidden for as long as a guard holds their
 * labels. Hiding runs on the main thread while the worker waits for it; moving a guard hands the
 * labels on, so one guard at a time is responsible for showing them. Showing again runs directly
 * on the main thread, or is posted there from another one.
 */
#include <fmt/format.h>

#include <array>
#include <chrono>
#include <string_view>

#include "emr/fill.h"
#include "emr/review_window.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

using namespace std::chrono_literals;

// Hidden in this order, shown again in the same order.
constexpr std::array<std::string_view, 2> own_windows{"ptt-hud", "dictation-guide"};
constexpr auto window_op_deadline = 3000ms;

}  // namespace

void show_filling(const App& app, std::size_t count) {
    const std::string title = fmt::format("Filling {} field{}…", count, count == 1 ? "" : "s");
    write_emr_review(
        app,
        [&title](EmrReview& view) {
            view.phase = "working";
            view.title = title;
            view.detail = "Hands off the mouse for a moment";
        },
        ShowCard::Yes);
}

OwnWindowsGuard::OwnWindowsGuard(const App& app, std::vector<std::string> hidden)
    : app_(app), hidden_(std::move(hidden)) {}

OwnWindowsGuard::OwnWindowsGuard(OwnWindowsGuard&& other) noexcept
    : app_(other.app_), hidden_(std::move(other.hidden_)) {
    // A moved-from vector has no guaranteed content; clearing it makes sure the old guard's
    // destructor shows nothing.
    other.hidden_.clear();
}

OwnWindowsGuard& OwnWindowsGuard::operator=(OwnWindowsGuard&& other) noexcept {
    if (this != &other) {
        // Windows this guard already holds are shown first, because overwriting their labels would
        // leave them hidden.
        show_again();
        app_ = other.app_;
        hidden_ = std::move(other.hidden_);
        other.hidden_.clear();
    }
    return *this;
}

OwnWindowsGuard::~OwnWindowsGuard() { show_again(); }

void OwnWindowsGuard::show_again() {
    if (hidden_.empty() || !app_.framework) return;
    // The labels leave the guard before the job starts, so a second call or the destructor finds
    // nothing to do.
    std::vector<std::string> labels = std::move(hidden_);
    hidden_.clear();
    // The job works on copies because the guard may be destroyed before a posted job runs.
    App app = app_;
    // One job keeps the order; nobody waits for it.
    auto work = [app, labels] {
        for (const auto& label : labels) {
            // A window may have been closed since it was hidden, so its existence is checked
            // again.
            if (app.fw().window_exists(label)) (void)app.fw().show_without_activation(label);
        }
    };
    if (app.fw().is_main_thread()) {
        work();
    } else {
        (void)app.fw().post(std::move(work));
    }
}

OwnWindowsGuard hide_own_windows(const App& app) {
    App copy = app;
    auto hidden = platform::run_on_main_and_wait_for<std::vector<std::string>>(
        app.fw(), window_op_deadline, [copy] {
            std::vector<std::string> labels;
            auto& fw = copy.fw();
            for (std::string_view name : own_windows) {
                const std::string label(name);
                if (!fw.window_exists(label)) continue;
                auto visible = fw.window_visible(label);
                // A visibility question that fails leaves the window as it is.
                if (!visible || !*visible) continue;
                // Only windows that were visible and really got hidden are recorded; one that was
                // already hidden stays so afterwards.
                if (fw.hide_window(label)) labels.push_back(label);
            }
            return labels;
        });
    std::vector<std::string> labels = hidden.value_or(std::vector<std::string>{});
    if (!labels.empty()) diag_log(fmt::format("emr: hid {} own window(s) while filling", labels.size()));
    return OwnWindowsGuard(app, std::move(labels));
}

}  // namespace tavo
