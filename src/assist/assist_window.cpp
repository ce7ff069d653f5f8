/*
 * Changes to the card's view and operations on its window go through here. A view write locks the
 * view, applies the caller's change and takes a copy, then emits that copy once the lock is
 * released. Window work is handed to the main thread and does nothing when the window is absent.
 * Opening combines these: place the card, count the opening, reset the view, emit, show, then load
 * the flows on a thread that carries the opening's number.
 */
#include "assist/assist_window.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "assist/assist_commands.h"
#include "assist/assist_threads.h"
#include "assist/assist_view_json.h"
#include "assist/flows.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

const std::string assist_label = "emr-assist";

// Window operations belong to the main thread: inline there, posted from any other, not
// waited for.
void on_main_thread(const App& app, std::function<void()> work) {
    if (app.fw().is_main_thread()) {
        work();
        return;
    }
    (void)app.fw().post(std::move(work));
}

// Must run on the main thread. An unreadable frame leaves the height empty and a position is still
// asked for; when none comes back the card stays where it is.
void place_now(platform::Framework& fw, const std::optional<ReferenceBox>& box) {
    if (!fw.window_exists(assist_label)) return;
    std::optional<std::uint32_t> height;
    if (auto frame = fw.window_frame(assist_label)) height = frame->rect.height;
    auto place = assist_window_position(fw.monitors(), box, height);
    if (place) (void)fw.move_window(assist_label, place->x, place->y);
}

}  // namespace

AssistView write_assist_view(const App& app, const std::function<void(AssistView&)>& change) {
    // The change runs while the view is locked. The inner scope ends before the emit, so other
    // threads are not kept waiting during the send.
    AssistView copy;
    {
        auto view = state<AssistState>(app).view.lock();
        change(*view);
        copy = build_assist_view(*view);
    }
    emit_assist_view(app, copy);
    return copy;
}

std::optional<AssistView> write_assist_view_if_choosing(const App& app, std::uint64_t opening,
                                                        const std::function<void(AssistView&)>& change) {
    auto& assist = state<AssistState>(app);
    AssistView copy;
    {
        auto view = assist.view.lock();
        // Tested under the same lock as the change, so no opening can slip in between. A loader
        // started as opening 3 that finds the counter at 4 changes and emits nothing.
        if (assist.openings.load() != opening || view->phase != "pick") return std::nullopt;
        change(*view);
        copy = build_assist_view(*view);
    }
    emit_assist_view(app, copy);
    return copy;
}

void show_assist_card(const App& app) {
    platform::Framework* fw = app.framework;
    // The window is looked up inside the posted work, since it may be gone by the time that work
    // runs.
    on_main_thread(app, [fw] {
        if (fw->window_exists(assist_label)) (void)fw->show_without_activation(assist_label);
    });
}

void hide_assist_card(const App& app) {
    platform::Framework* fw = app.framework;
    on_main_thread(app, [fw] {
        if (fw->window_exists(assist_label)) (void)fw->hide_window(assist_label);
    });
}

void place_assist_window(const App& app, const std::optional<ReferenceBox>& box) {
    platform::Framework* fw = app.framework;
    on_main_thread(app, [fw, box] { place_now(*fw, box); });
}

void open_assist_window(const App& app, AssistMode mode) {
    place_assist_window(app, std::nullopt);
    auto& assist = state<AssistState>(app);
    std::uint64_t opening = 0;
    AssistView copy;
    {
        auto view = assist.view.lock();
        // Counted under the view lock, so a loader that checks it there sees every opening
        // that came before its change.
        opening = assist.openings.fetch_add(1) + 1;
        view->phase = "pick";
        view->mode = mode == AssistMode::Learn ? "learn" : "run";
        view->flow.clear();
        view->title = mode == AssistMode::Learn ? "Learn a flow" : "Run a flow";
        view->detail = "Loading what EMR Assist can do in your EMR…";
        view->flows.clear();
        view->step = 0;
        view->total.reset();
        copy = build_assist_view(*view);
    }
    emit_assist_view(app, copy);
    show_assist_card(app);
    App handle = app;
    // The thread may outlive this call, so it captures its own App copy and the opening's number
    // by value.
    auto started = start_assist_thread("", [handle, opening] { load_flows_thread(handle, opening); });
    if (!started) diag_log(fmt::format("assist: could not load flows: {}", started.error()));
}

void request_assist_stop(const App& app) {
    // A pass waiting on the patient question reads no stop flag: the question is answered no.
    answer_assist_question(app, false);
    auto& assist = state<AssistState>(app);
    if (!assist.running.load()) return;
    assist.stop_flag->store(true);
    diag_log("assist: stop requested");
}

}  // namespace tavo
