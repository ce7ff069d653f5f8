/*
 * Supplies the default wait, card and log ports of a pass, and the session helpers that write to
 * them. Both helpers do nothing when their sink is unset, so a session can work without a card or
 * log.
 */
#include "assist/assist_session.h"

#include <thread>

#include "assist/assist_window.h"
#include "shell/diag_log.h"

namespace tavo::assist {

void real_sleep(std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }

void AssistSession::log(const std::string& line) const {
    if (log_sink) log_sink->write(line);
}

void session_status(const AssistSession& session, const std::string& text) {
    // The step shown is the one in progress: after two actions the card says 3. Passing no total
    // clears one left by an earlier update.
    if (session.status_sink) session.status_sink->publish({session.action_count + 1, std::nullopt, text});
}

namespace {

class CardStatus final : public StatusSink {
public:
    explicit CardStatus(App app) : app_(app) {}
    // Step, total and detail change; the phase and the rest stay.
    void publish(const AssistStatus& status) override {
        write_assist_view(app_, [&](AssistView& view) {
            view.step = status.step;
            view.total = status.total;
            view.detail = status.detail;
        });
        // Shown after the write, so the card appears with the new status.
        show_assist_card(app_);
    }

private:
    App app_;
};

class DiagLog final : public LogSink {
public:
    void write(const std::string& line) override { diag_log(line); }
};

}  // namespace

std::shared_ptr<StatusSink> assist_status_sink(const App& app) { return std::make_shared<CardStatus>(app); }
std::shared_ptr<LogSink> diag_log_sink() { return std::make_shared<DiagLog>(); }

}  // namespace tavo::assist
