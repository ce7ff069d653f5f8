#include "dictation/delivery.h"

#include <chrono>
#include <functional>

#include <fmt/format.h>

#include "dictation/bar_cards.h"
#include "dictation/bar_view.h"
#include "dictation/deliver_cards.h"
#include "dictation/deliver_undo.h"
#include "dictation/ptt_channel.h"
#include "dictation/ptt_commands_build.h"
#include "dictation/ptt_state.h"
#include "dictation/selection_copy.h"
#include "dictation/visit_actions.h"
#include "emr/clipboard_paste.h"
#include "emr/focus_paste.h"
#include "emr/paste_clock.h"
#include "emr/window_info.h"
#include "platform/delays.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/launch_actions.h"
#include "shell/main_window.h"
#include "shell/status_line.h"
#include "shell/web_app.h"

namespace tavo {

using namespace std::chrono_literals;

namespace {

constexpr auto own_window_wait = 180ms;
constexpr int report_visit_reads = 30;
constexpr auto report_visit_gap = 100ms;

std::optional<std::uint32_t> positive(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    return static_cast<std::uint32_t>(pid);
}

// The bar (or another of our windows) took the focus with a click: give the focus time to go
// back to the application before anything is read or pressed there.
void wait_if_own_window_in_front(const App& app, std::int32_t pid) {
    if (pid <= 0) return;
    if (foreground_process_id(app) == app.desk().processes().own_process_id()) paste_clock().sleep(own_window_wait);
}

std::optional<FrontApp> front_app_at_start(const App& app) {
    std::optional<FrontApp> front = state<PttState>(app).front_app.get();
    wait_if_own_window_in_front(app, front ? front->pid : -1);
    return front;
}

std::chrono::milliseconds restore_delay(const App& app) {
    return std::chrono::milliseconds(state<AppState>(app).settings.get().restoreDelayMs);
}

std::uint64_t ms_since_release(const App& app) {
    const auto released = state<PttState>(app).released_at.get();
    if (!released) return 0;
    const auto since = std::chrono::steady_clock::now() - *released;
    return since.count() < 0 ? 0 : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void show_delivery_card(const App& app, const DeliveryCard& card) {
    show_bar_card(app, card.spec, [](HudState& hud) { hud.diff.clear(); });
    if (!card.status.empty()) set_status(app, card.status, card.status_auto_clear);
    revert_bar_later(app, card.revert);
}

}  // namespace

void start_delivery(const char* name, std::function<void()> work) {
    // A delay's thread: quitting waits for a delivery under way instead of tearing its records down.
    if (!platform::run_after(0ms, std::move(work), name)) diag_log(fmt::format("{}: could not start", name));
}

void deliver_report(const App& app, const ReportDelivery& delivery) {
    auto& ptt = state<PttState>(app);
    const std::optional<FrontApp> front = front_app_at_start(app);
    const std::int32_t pid = front ? front->pid : -1;
    ptt.word_for_word_record.set(std::nullopt);

    PasteOutcome outcome = Copied{CopyReason::FocusChanged};
    std::optional<std::string> word_for_word;
    if (delivery.updated) {
        const bool still_in_front = positive(pid) && foreground_process_id(app) == positive(pid);
        outcome = Copied{copy_to_clipboard(app, delivery.report,
                                           still_in_front ? CopyReason::CannotReplace : CopyReason::FocusChanged)};
    } else if (delivery.original_cleanup) {
        auto [pasted, record] = paste_with_undo_record(app, delivery.report, pid, restore_delay(app));
        outcome = pasted;
        if (record) {
            ptt.word_for_word_record.set(WordForWordRecord{std::move(*record), delivery.original_cleanup->first});
            word_for_word = delivery.original_cleanup->second;
        }
    } else {
        outcome = paste_into_focus(app, delivery.report, positive(pid), restore_delay(app)).outcome;
    }
    diag_log(fmt::format("report delivered: {}, {} ms since release", paste_outcome_text(outcome),
                         ms_since_release(app)));

    const ReportFacts facts{outcome, delivery.updated, delivery.guard_message, delivery.verify_count, word_for_word,
                            state<AppState>(app).settings.get().dictation.kind};
    show_delivery_card(app, report_card(facts, delivery_target(front)));
}

void deliver_macro(const App& app, const std::string& name, const std::string& text) {
    auto& ptt = state<PttState>(app);
    const std::optional<FrontApp> front = front_app_at_start(app);
    auto [outcome, record] = paste_with_undo_record(app, text, front ? front->pid : -1, restore_delay(app));
    diag_log(fmt::format("spoken macro delivered: {}", paste_outcome_text(outcome)));
    const bool inserted = record.has_value();
    ptt.last_macro.set(std::move(record));
    show_delivery_card(app, macro_card(name, text, inserted, delivery_target(front)));
}

void undo_macro(const App& app) {
    std::optional<UndoRecord> record = state<PttState>(app).last_macro.take();
    if (!record) {
        refresh_bar(app);
        return;
    }
    wait_if_own_window_in_front(app, record->pid);
    UndoResult result = check_pasted_unchanged(app, *record);
    if (result == UndoResult::Done && !undo_pasted_text(app, *record)) result = UndoResult::Changed;
    diag_log(fmt::format("spoken macro undo: {}", undo_result_text(result)));
    show_delivery_card(app, undo_macro_card(result));
}

void use_original(const App& app) {
    std::optional<WordForWordRecord> kept = state<PttState>(app).word_for_word_record.take();
    if (!kept) {
        refresh_bar(app);
        return;
    }
    wait_if_own_window_in_front(app, kept->record.pid);
    UndoResult result = check_pasted_unchanged(app, kept->record);
    if (result == UndoResult::Done && !undo_pasted_text(app, kept->record)) result = UndoResult::Changed;
    if (result != UndoResult::Done) {
        copy_to_clipboard(app, kept->original, CopyReason::CannotReplace);
    } else {
        auto [outcome, record] = paste_with_undo_record(app, kept->original, kept->record.pid, restore_delay(app));
        if (!std::holds_alternative<Pasted>(outcome)) result = UndoResult::Changed;
    }
    diag_log(fmt::format("use original: {}", undo_result_text(result)));
    show_delivery_card(app, use_original_card(result));
}

void replace_selection(const App& app) {
    std::optional<PendingEdit> edit = state<PttState>(app).pending_edit.take();
    if (!edit) {
        refresh_bar(app);
        return;
    }
    wait_if_own_window_in_front(app, edit->pid);
    PasteOutcome outcome = Copied{CopyReason::FocusChanged};
    const std::optional<std::uint32_t> target = positive(edit->pid);
    if (target && foreground_process_id(app) == target) {
        const std::optional<std::string> selection = copy_selection(app, true);
        if (selection && same_text_ignoring_line_ends(*selection, edit->before)) {
            const auto reason = clipboard_paste(app, edit->after, restore_delay(app), {}, target);
            outcome = reason ? PasteOutcome{Copied{*reason}} : PasteOutcome{Pasted{}};
        } else {
            outcome = Copied{copy_to_clipboard(app, edit->after, CopyReason::CannotReplace)};
        }
    } else {
        copy_to_clipboard(app, edit->after, CopyReason::FocusChanged);
    }
    diag_log(fmt::format("selection edit: replace {}", paste_outcome_text(outcome)));
    show_delivery_card(app, replace_card(outcome));
}

void open_report_in_tavo(const App& app, const std::optional<nlohmann::json>& guard) {
    auto& ptt = state<PttState>(app);
    std::optional<std::string> visit = ptt.last_report_visit.get();
    for (int read = 0; !visit && read < report_visit_reads; ++read) {
        paste_clock().sleep(report_visit_gap);
        visit = ptt.last_report_visit.get();
    }
    const std::string_view origin = web_app_origin(state<AppState>(app).settings.get().environment);
    if (!visit) {
        open_in_main_window(app, visit_review_address(origin, std::nullopt));
        return;
    }
    if (send_ptt_command(app, open_report_command(*visit, guard))) {
        show_main_window(app, LaunchAction::Open);
        return;
    }
    open_in_main_window(app, visit_review_address(origin, visit));
}

bool delivery_bar_action(const App& app, const std::string& action) {
    auto& ptt = state<PttState>(app);
    if (action == "openReport") {
        std::optional<nlohmann::json> guard = ptt.last_guard.get();
        show_ready_bar(app);
        start_delivery("tavo-open-rep", [app, guard = std::move(guard)] { open_report_in_tavo(app, guard); });
    } else if (action == "undoMacro") {
        start_delivery("tavo-undo", [app] { undo_macro(app); });
    } else if (action == "useOriginal") {
        start_delivery("tavo-original", [app] { use_original(app); });
    } else if (action == "editReplace") {
        start_delivery("tavo-replace", [app] { replace_selection(app); });
    } else if (action == "editCancel") {
        ptt.pending_edit.set(std::nullopt);
        diag_log("selection edit: cancelled");
        show_ready_bar(app);
    } else {
        return false;
    }
    return true;
}

}  // namespace tavo
