/*
 * Describes and creates the secondary windows. secondary_window_spec composes a base page spec
 * with either the card or the centred attributes, and build_secondary_window creates the result on
 * the main thread while the caller waits, up to a deadline. The settings window and the guide are
 * then brought to the front, whereas the cards stay hidden after being built. The window label is
 * the guard against duplicates, so no separate flag records what has been built.
 */
#include "shell/secondary_windows.h"

#include <fmt/format.h>

#include <chrono>

#include "pages/page_address.h"
#include "platform/delays.h"
#include "shell/bring_to_front.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

using namespace std::chrono_literals;

platform::WindowSpec page_window(std::string_view label, std::string_view page, std::string_view title, double width,
                                 double height) {
    platform::WindowSpec spec;
    spec.label = std::string(label);
    spec.url = local_page_url(page);
    spec.title = std::string(title);
    spec.width = width;
    spec.height = height;
    return spec;
}

// Frameless, shadowless, fixed, hidden, see-through, above everything on every desktop, out
// of the taskbar, never focused: a card shows next to the EMR without taking its keyboard.
platform::WindowSpec card(platform::WindowSpec spec) {
    spec.decorations = false;
    spec.shadow = false;
    spec.resizable = false;
    spec.visible = false;
    spec.transparent = true;
    spec.always_on_top = true;
    spec.on_all_workspaces = true;
    spec.skip_taskbar = true;
    spec.focus = false;
    spec.focusable = false;
    return spec;
}

// The sizes given here are lower limits, not the opening size: Settings opens at 560 by 760 and
// can shrink to 420 by 480.
platform::WindowSpec centred(platform::WindowSpec spec, double min_width, double min_height) {
    spec.min_width = min_width;
    spec.min_height = min_height;
    spec.centered = true;
    return spec;
}

}  // namespace

platform::WindowSpec secondary_window_spec(SecondaryWindow window) {
    switch (window) {
        case SecondaryWindow::Settings:
            return centred(page_window(settings_window_label, "index.html", "TAVO Desktop Settings", 560, 760), 420, 480);
        case SecondaryWindow::DictationGuide:
            return centred(page_window(dictation_guide_label, "dictation.html", "Radiology dictation", 560, 720), 420,
                           520);
        case SecondaryWindow::EmrReview:
            return card(page_window(emr_review_label, "emr.html", "TAVO Send to EMR", 400, 460));
        case SecondaryWindow::EmrAssist:
            return card(page_window(emr_assist_label, "assist.html", "TAVO EMR Assist", 360, 220));
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above; the
    // result is a default spec without a label or page of its own.
    return {};
}

std::expected<void, std::string> build_secondary_window(const App& app, SecondaryWindow window) {
    using Result = std::expected<void, std::string>;
    // The framework pointer is captured by value, so the task does not depend on the caller's App
    // reference.
    platform::Framework* fw = app.framework;
    // The label check and the creation happen together on the main thread, so of two
    // builders the second fails on the taken label.
    auto built = platform::run_on_main_and_wait_for<Result>(
        *fw, window_op_deadline, [fw, spec = secondary_window_spec(window)] { return fw->create_window(spec); });
    // Two layers of result: the outer one says whether the main thread answered before the
    // deadline, the inner one whether create_window succeeded. Both reach the caller as an error
    // string.
    if (!built) return std::unexpected(std::string("the main thread did not build the window in time"));
    return *built;
}

void open_settings_window(const App& app) {
    platform::Framework* fw = app.framework;
    auto exists = platform::run_on_main_and_wait_for<bool>(
        *fw, window_op_deadline, [fw] { return fw->window_exists(std::string(settings_window_label)); });
    // A check that timed out is treated like a missing window. If the window does exist, the
    // builder then fails on the taken label and logs it, so no duplicate appears. The same holds
    // for two quick calls that both find no window: the later build is refused.
    if (exists && *exists) {
        bring_to_front(app, std::string(settings_window_label));
        return;
    }
    App copy = app;
    // Zero delay is used to get the work off the calling thread, because the build blocks until
    // the main thread has created the window.
    if (!platform::run_after(0ms, [copy] { settings_window_thread(copy); }))
        diag_log(fmt::format("could not open Settings: {}", "no thread for the window"));
}

void settings_window_thread(App app) { build_settings_window(app); }

void build_settings_window(const App& app) {
    // The window is brought forward only after a successful build; the error text is the creation
    // failure or the timeout message.
    if (auto built = build_secondary_window(app, SecondaryWindow::Settings); !built) {
        diag_log(fmt::format("could not open Settings: {}", built.error()));
        return;
    }
    bring_to_front(app, std::string(settings_window_label));
}

void build_dictation_guide(const App& app) {
    if (auto built = build_secondary_window(app, SecondaryWindow::DictationGuide); !built) {
        diag_log(fmt::format("could not open the dictation guide: {}", built.error()));
        return;
    }
    bring_to_front(app, std::string(dictation_guide_label));
}

}  // namespace tavo
