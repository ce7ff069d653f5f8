/*
 * Carries out the Assist window's buttons and passes engine answers on to the thread waiting for
 * them. Run and learn start a pass on its own thread, guarded by the shared `running` flag; stop,
 * confirm and cancel reach that pass through shared state, while close and resize touch only the
 * card.
 */
#include "assist/assist_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "assist/assist_requests.h"
#include "assist/assist_run.h"
#include "assist/assist_threads.h"
#include "assist/assist_window.h"
#include "assist/flows.h"
#include "platform/decimal_text.h"
#include "shell/diag_log.h"
#include "shell/status_line.h"

namespace tavo {
namespace {

constexpr std::string_view assist_label = "emr-assist";
constexpr double card_width = 360;
constexpr double min_card_height = 80;
constexpr double max_card_height = 600;

void start_pass(const App& app, const std::optional<std::string>& value, AssistMode mode) {
    if (!value) return;
    // Looked up before `running` is taken, so an unknown flow returns without leaving the flag
    // set.
    std::optional<Flow> flow = find_cached_flow(app, *value);
    if (!flow) return;
    auto& assist = state<AssistState>(app);
    // The exchange tests and sets in one step, so of two quick clicks only one starts a pass.
    if (assist.running.exchange(true)) {
        set_status(app, "EMR Assist is already running", true);
        return;
    }
    // Cleared after `running` is won and before the thread starts: earlier it could cancel a stop
    // meant for the running pass, later it could wipe out a stop meant for this one.
    assist.stop_flag->store(false);
    App handle = app;
    auto started = start_assist_thread("emr-assist", [handle, run = AssistRun{std::move(*flow), mode}]() mutable {
        assist_thread_main(handle, std::move(run));
    });
    if (!started) {
        // No thread exists to clear the flag, so it is done here; otherwise later starts would be
        // refused.
        assist.running.store(false);
        diag_log(fmt::format("assist: could not start: {}", started.error()));
        set_status(app, "EMR Assist could not start", true);
    }
}

void close_card(const App& app) {
    // The card is hidden and told nothing: the next view a pass publishes shows it again.
    state<AssistState>(app).view.lock()->phase = "closed";
    hide_assist_card(app);
}

void resize_card(const App& app, const std::optional<std::string>& value) {
    if (!value) return;
    auto height = assist_card_height(*value);
    if (!height) return;
    if (!app.fw().window_exists(std::string(assist_label))) return;
    (void)app.fw().set_window_size(std::string(assist_label), card_width, *height);
    place_assist_window(app, std::nullopt);
}

}  // namespace

void handle_assist_event(const App& app, std::string_view label, const nlohmann::json& event) {
    deliver_engine_answer(assist_engine_channel(app), label, event);
}

std::optional<double> assist_card_height(std::string_view value) {
    auto number = platform::read_finite_decimal(value);
    if (!number) return std::nullopt;
    // "42" gives 80, "250.5" stays 250.5 and "900" gives 600.
    return std::clamp(*number, min_card_height, max_card_height);
}

void answer_assist_question(const App& app, bool yes) {
    std::optional<DecisionSender> waiting;
    {
        // The sender is taken out under the lock and used after it is released. The slot is left
        // empty, so a second click finds nothing to answer.
        auto question = state<AssistState>(app).pending_question.lock();
        waiting = std::exchange(*question, std::nullopt);
    }
    if (waiting) (void)waiting->send(yes);
}

void handle_assist_action(const App& app, std::string_view label, const std::string& action,
                          const std::optional<std::string>& value) {
    if (label != assist_label) return;
    if (action == "run") {
        start_pass(app, value, AssistMode::Run);
    } else if (action == "learn") {
        start_pass(app, value, AssistMode::Learn);
    } else if (action == "stop") {
        request_assist_stop(app);
    } else if (action == "cancel") {
        answer_assist_question(app, false);
    } else if (action == "confirm") {
        answer_assist_question(app, true);
    } else if (action == "close") {
        close_card(app);
    } else if (action == "resize") {
        resize_card(app, value);
    }
}

}  // namespace tavo
