// The review window's commands and the page engine's Send to EMR answers.
#include "dictation/window_size.h"
#include "emr/copy_text.h"
#include "emr/emr_state.h"
#include "emr/engine_answers.h"
#include "emr/review_clock.h"
#include "emr/review_json.h"
#include "emr/review_window.h"
#include "pages/command_args.h"
#include "pages/command_bodies.h"
#include "pages/emr_review_size.h"
#include "shell/emr_window_commands.h"
#include "shell/status_line.h"

namespace tavo {
namespace {

constexpr std::string_view review_label = "emr-review";

// Answers the review window's pending question, when there is one; it is answered once.
void answer_pending_decision(const App& app, bool answer) {
    auto pending = state<EmrState>(app).pending_decision.take();
    if (pending) pending->send(answer);
}

void resize_review(const App& app, const std::optional<std::string>& value) {
    if (!value) return;
    auto height = review_height(*value);
    if (!height || !app.fw().window_exists(std::string(review_label))) return;
    (void)window_set_size(app, std::string(review_label), review_width, *height);
}

void close_review(const App& app) {
    auto& emr = state<EmrState>(app);
    emr.kept_texts.set(KeptTexts{});
    emr.review.lock()->phase = "closed";
    answer_pending_decision(app, false);
    hide_emr_review(app);
}

void copy_kept_text(const App& app, const std::optional<std::string>& key) {
    std::optional<std::string> text;
    {
        auto kept = state<EmrState>(app).kept_texts.lock();
        if (kept_texts_expired(*kept, review_clock().now())) *kept = KeptTexts{};
        text = lookup_copy_text(key, *kept);
    }
    auto copied = copy_text_command(app, text);
    if (copied && *copied) {
        set_status(app, "Copied · click the EMR field and press Ctrl+V", true);
    } else {
        set_status(app, "Copy expired; send again", true);
    }
}

}  // namespace

AppCommandReply emr_event_body(const AppCommandCall& call) {
    auto event = command_arg_json(call.command, call.args, "event");
    if (!event) return std::unexpected(event.error());
    emr_event_command(call.app, call.label, *event);
    return null_reply();
}

AppCommandReply emr_action_command(const AppCommandCall& call) {
    CommandArgs args(call.command, call.args);
    auto action = args.text("action");
    if (!action) return std::unexpected(action.error());
    auto value = args.optional_text("value");
    if (!value) return std::unexpected(value.error());
    if (call.label != review_label) return null_reply();

    const App& app = call.app;
    if (*action == "changeApp") {
        change_emr_window(app);
    } else if (*action == "chooseOther") {
        answer_pending_decision(app, false);
        // The declined window is still in front (the card never takes the focus); the watch
        // must not pick it again.
        choose_emr_window_command(app, ChooseFrom::OtherWindow);
    } else if (*action == "chooseWait") {
        choose_emr_window_command(app);
    } else if (*action == "confirm") {
        answer_pending_decision(app, true);
    } else if (*action == "cancel") {
        answer_pending_decision(app, false);
    } else if (*action == "resize") {
        resize_review(app, *value);
    } else if (*action == "close") {
        close_review(app);
    } else if (*action == "copy") {
        copy_kept_text(app, *value);
    }
    return null_reply();
}

AppCommandReply get_emr_state_body(const AppCommandCall& call) { return get_emr_state_command(call.app); }

}  // namespace tavo
