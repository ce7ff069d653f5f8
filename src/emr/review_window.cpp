/*
 * Drives the review card: changes to the shared view go through write_emr_review, which emits a
 * copy as JSON, and window operations are handed to the main thread. show_emr_screen builds on
 * both, placing the card if asked, replacing the view and showing it. Choosing a window adds a
 * generation counter, by which a newer watch outdates an older one. Posted window work is not
 * awaited, so a function here can return before the card has moved or appeared.
 */
#include "emr/review_window.h"

#include <fmt/format.h>

#include "emr/choose_watch.h"
#include "emr/review_json.h"
#include "emr/review_placement.h"
#include "settings/hotkey_label.h"
#include "shell/app_state.h"

namespace tavo {
namespace {

const std::string review_label = "emr-review";

// Window operations belong to the main thread: inline there, posted from any other. A posted
// operation is not waited for; the main thread runs them in the order they were posted.
void on_main_thread(const App& app, std::function<void()> work) {
    if (app.fw().is_main_thread()) {
        work();
        return;
    }
    (void)app.fw().post(std::move(work));
}

std::vector<MonitorArea> monitor_areas(const std::vector<platform::Monitor>& monitors) {
    std::vector<MonitorArea> areas;
    areas.reserve(monitors.size());
    // The values are positional and must follow the field order of MonitorArea.
    for (const platform::Monitor& monitor : monitors)
        areas.push_back({monitor.rect.x, monitor.rect.y, monitor.rect.width, monitor.rect.height, monitor.scale,
                         monitor.primary});
    return areas;
}

}  // namespace

void show_emr_review(const App& app, const std::optional<WindowRect>& anchor) {
    // The work may run after the caller has returned, so the lambda holds its own App and not the
    // reference.
    App copy = app;
    on_main_thread(app, [copy, anchor] {
        auto& fw = copy.fw();
        // Checked inside the work, at the time it runs, because the window may have gone since it
        // was posted.
        if (!fw.window_exists(review_label)) return;
        auto place = emr_review_position(monitor_areas(fw.monitors()), anchor);
        // Without a position the card stays where it is.
        if (place) (void)fw.move_window(review_label, place->x, place->y);
    });
}

void show_emr_card(const App& app) {
    App copy = app;
    on_main_thread(app, [copy] {
        auto& fw = copy.fw();
        if (fw.window_exists(review_label)) (void)fw.show_without_activation(review_label);
    });
}

void hide_emr_review(const App& app) {
    App copy = app;
    on_main_thread(app, [copy] {
        auto& fw = copy.fw();
        if (fw.window_exists(review_label)) (void)fw.hide_window(review_label);
    });
}

void write_emr_review(const App& app, const std::function<void(EmrReview&)>& change, ShowCard show) {
    EmrReview copy;
    {
        // The inner scope releases the lock before the view is serialised, sent and shown.
        auto view = state<EmrState>(app).review.lock();
        change(*view);
        copy = *view;
    }
    emit_emr_state(app, copy);
    if (show == ShowCard::Yes) show_emr_card(app);
}

void show_emr_screen(const App& app, const ReviewScreen& screen, const std::optional<ReviewPlacement>& placement) {
    // Placing is requested before showing, so the card appears at its new position. A placement
    // with an empty anchor means the primary monitor; no placement at all leaves the card where it
    // was.
    if (placement) show_emr_review(app, placement->anchor);
    write_emr_review(
        app,
        [&screen](EmrReview& view) {
            view.phase = screen.phase;
            view.title = screen.title;
            view.detail = screen.detail;
            view.rows.clear();
            view.undoHint.clear();
            view.screenPatient.reset();
            view.expectedPatient.reset();
            view.elapsedMs = screen.elapsedMs;
        },
        ShowCard::Yes);
}

void ask_emr_window(const App& app) {
    // Copied in a single statement, so the settings lock is already released when the screen is
    // written.
    const std::string hotkey = state<AppState>(app).settings.lock()->emr.hotkey;
    show_emr_screen(app,
                    {"choose", "Which window is your EMR?",
                     fmt::format("Click your chart, then press {}. Or choose it now.", hotkey_label(hotkey)), 0},
                    ReviewPlacement{});
}

void choose_emr_window_command(const App& app, ChooseFrom from) {
    std::optional<platform::WindowId> declined;
    // Read before the card is shown. With no window in front this holds 0, which still differs
    // from the empty value that AnyWindow passes on.
    if (from == ChooseFrom::OtherWindow) declined = app.desk().windows().foreground_window().value_or(0);
    // The generation moves first, so an older watch that wakes after the new phase is written
    // already sees that it is no longer the newest.
    const std::uint64_t generation = state<EmrState>(app).choose_watch.fetch_add(1) + 1;
    write_emr_review(
        app,
        [](EmrReview& view) {
            // Only phase and detail change; the title and rows of the previous screen stay.
            view.phase = "choosing";
            view.detail = "Click your EMR chart now…";
        },
        ShowCard::Yes);
    // The generation is the value this call moved the counter to: 4 before the call gives 5.
    start_choose_window_watch(app, generation, declined);
}

}  // namespace tavo
