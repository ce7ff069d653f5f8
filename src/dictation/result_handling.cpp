/*
 * Turns the engine's result event into what the user sees: a card, an error or a delivery.
 * handle_dictation_result first applies the parts common to all kinds (chosen template, template
 * list, end of the key session) and then branches on "kind". Edits wait in pending_edit behind a
 * question card, while reports and macros go to start_delivery. The handlers share the PttState
 * record, and members missing from an event are replaced by defaults, chosen so that doubtful
 * input leads to a refusal or an error card.
 */
#include "dictation/result_handling.h"

#include <chrono>
#include <vector>

#include <fmt/format.h>

#include "dictation/bar_cards.h"
#include "dictation/bar_view.h"
#include "dictation/bar_setters.h"
#include "dictation/delivery.h"
#include "dictation/dictation_errors.h"
#include "dictation/dictation_kind.h"
#include "dictation/dictation_results.h"
#include "dictation/event_reads.h"
#include "settings/settings_unicode.h"
#include "shell/diag_log.h"
#include "shell/tray_menu.h"

namespace tavo {

using namespace std::chrono_literals;

namespace {

// The list's items in their JSON form (texts in double quotes) joined by ", "; none when the
// member is absent, not a list or empty.
std::optional<std::string> guard_items(const nlohmann::json& guard, std::string_view key) {
    const nlohmann::json* list = event_member(guard, key);
    if (!list || !list->is_array() || list->empty()) return std::nullopt;
    std::string out;
    for (const auto& item : *list) {
        if (!out.empty()) out += ", ";
        // Dumping keeps the quotes, so ["5 mg", 10] reads "5 mg", 10. The replace handler matters
        // because dump otherwise throws on text that is not UTF-8.
        out += item.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return out;
}

void end_key_session(const App& app, bool has_id, std::uint64_t id) {
    if (!has_id) return;
    auto session = state<PttState>(app).key_session.lock();
    const bool busy = session->status == KeySessionStatus::Recording || session->status == KeySessionStatus::Writing;
    // The id must match, so a late result cannot end a newer session: with session 8 recording, a
    // result for 7 changes nothing.
    if (busy && session->session_id == id) session->status = KeySessionStatus::Idle;
}

void show_card_reverting(const App& app, const CardSpec& spec, std::chrono::seconds revert,
                         const std::function<void(HudState&)>& more = {}) {
    show_bar_card(app, spec, more);
    revert_bar_later(app, revert);
}

void edit_result(const App& app, const nlohmann::json& event) {
    auto& ptt = state<PttState>(app);
    const std::optional<std::string> captured = ptt.captured_selection.take();
    const std::string before = event_text(event, "before").value_or("");
    std::optional<std::string> after = event_text(event, "after");
    // An empty rewrite counts as none, so it is never offered as a replacement.
    if (after && after->empty()) after.reset();
    const bool changed = event_bool(event, "changed").value_or(false);
    const std::optional<bool> blocked_field = event_bool(event, "blocked");
    // An event that does not say whether the edit is blocked is treated as blocked.
    const bool blocked = blocked_field.value_or(true);
    const std::string summary = event_text(event, "summary").value_or("1 line changed");
    const nlohmann::json* diff_member = event_member(event, "diff");
    std::vector<DiffPart> diff = diff_member ? read_diff_parts(*diff_member).value_or(std::vector<DiffPart>{})
                                             : std::vector<DiffPart>{};
    const std::optional<FrontApp> front = ptt.front_app.get();
    diag_log(fmt::format("selection edit: changed {}, blocked {}", changed, blocked));

    // The rewrite is offered only if the engine worked on exactly the text captured here. With "5
    // mg" captured and "before" reading "50 mg", the refusal below is shown instead.
    if (changed && !blocked && after && captured && before == *captured) {
        // Stored before the card is shown, so the edit is already in place when the user can
        // answer the question.
        ptt.pending_edit.set(PendingEdit{before, front ? front->pid : -1, *after});
        // The lambda moves out of a local captured by reference, so it relies on being run before
        // this function returns.
        show_bar_card(app, {"edit-review", "neutral", "Replace the selection?", summary, {"editCancel", "editReplace"}},
                      [&diff](HudState& hud) { hud.diff = std::move(diff); });
        return;
    }
    CardSpec refusal{"info", "warn", "Not replaced", "", {}};
    // Blocked is tested first and wins over changed, so a blocked edit gets this reason even when
    // the selection differs as well.
    if (blocked) {
        refusal.detail = "That would change a value or drug you didn't ask to change. Edit it by hand.";
    } else if (changed) {
        refusal.detail = "The selection changed meanwhile. Select it again and say the change.";
    } else {
        refusal.title = "Nothing to change";
        refusal.detail = "TAVO found nothing in the selection to change for that.";
    }
    show_card_reverting(app, refusal, 8s, [](HudState& hud) { hud.diff.clear(); });
}

void report_result(const App& app, const nlohmann::json& event) {
    auto& ptt = state<PttState>(app);
    const std::string report = event_text(event, "report").value_or("");
    const bool updated = event_bool(event, "updated").value_or(false);
    const bool by_voice = event_text(event, "pickedBy") == "voice";
    const nlohmann::json* guard = event_member(event, "guard");

    log_dictation_timing(app, "report", event);
    const nlohmann::json* timing = event_member(event, "timing");
    // Missing timings are logged as 0 and do not hold up the report.
    const std::uint64_t fill_ms = timing ? event_unsigned(*timing, "fillMs").value_or(0) : 0;
    const std::uint64_t total_ms = timing ? event_unsigned(*timing, "totalMs").value_or(0) : 0;
    diag_log(fmt::format("report ready: fill {} ms, total {} ms since release, route {}", fill_ms, total_ms,
                         event_text(event, "route").value_or("-")));

    const nlohmann::json* template_member = event_member(event, "template");
    const std::optional<TemplateRef> chosen = template_member ? read_template_ref(*template_member) : std::nullopt;
    {
        // The block ends the lock before push_hud_state is called.
        auto hud = ptt.hud.lock();
        hud->template_ = chosen;
        hud->byVoice = by_voice;
    }
    push_hud_state(app);

    std::optional<std::string> message = guard ? guard_message(*guard) : std::nullopt;
    // Kept only when the guard has something to report; a passing or absent guard clears the one
    // from the previous report. This has to come before message is moved into the delivery.
    ptt.last_guard.set(message ? std::optional<nlohmann::json>(*guard) : std::nullopt);

    // A blank report would paste nothing and still say "Pasted".
    if (is_blank(report)) {
        show_dictation_error(app, "nothing-heard");
        return;
    }
    ReportDelivery delivery{report, updated, std::move(message), event_unsigned(event, "verifyCount").value_or(0), {}};
    const std::optional<std::string> original = event_text(event, "original");
    const std::optional<std::string> cleanup = event_text(event, "cleanup");
    // The words as said go along only for a new report, not an update, and only when both members
    // are present. The cleanup text may be empty, the original may not.
    if (!updated && original && !original->empty() && cleanup) delivery.original_cleanup = {{*original, *cleanup}};
    // The lambda holds its own copies of app and delivery, so it does not depend on this
    // function's locals.
    start_delivery("tavo-report", [app, delivery = std::move(delivery)] { deliver_report(app, delivery); });
}

void macro_result(const App& app, const nlohmann::json& event) {
    const std::string name = event_text(event, "name").value_or("");
    const std::string text = event_text(event, "text").value_or("");
    if (is_blank(text)) {
        show_dictation_error(app, "nothing-heard");
        return;
    }
    diag_log("spoken macro: inserting");
    start_delivery("tavo-macro", [app, name, text] { deliver_macro(app, name, text); });
}

}  // namespace

std::optional<std::string> guard_message(const nlohmann::json& guard) {
    // Only an explicit false goes on. A missing "pass" is an empty optional, which differs from
    // false, and so yields no message.
    if (event_bool(guard, "pass") != false) return std::nullopt;
    std::string part_a;
    if (auto missing = guard_items(guard, "missing")) part_a = fmt::format("Said but not in the note: {}.", *missing);
    std::vector<std::string> issues;
    if (auto items = guard_items(guard, "unexpected")) issues.push_back("not said: " + *items);
    if (auto items = guard_items(guard, "notStated"))
        issues.push_back("not stated, so left as in the template: " + *items);
    if (auto items = guard_items(guard, "duplicated")) issues.push_back("repeated: " + *items);
    if (event_bool(guard, "format") == true) issues.emplace_back("brackets or formatting left on a marked line");
    std::string part_b;
    // The separator goes before each issue but the first. Missing ["5 mg"] with unexpected ["10
    // mg"] ends as: Said but not in the note: "5 mg". Check the values (not said: "10 mg").
    for (const std::string& issue : issues) part_b += (part_b.empty() ? "" : " \u00b7 ") + issue;
    if (!part_b.empty()) part_b = fmt::format("Check the values ({}).", part_b);
    // A failed guard that lists nothing returns an empty text here, not none, so report_result
    // still stores that guard.
    if (part_a.empty()) return part_b;
    if (part_b.empty()) return part_a;
    return part_a + " " + part_b;
}

void handle_dictation_result(const App& app, bool has_id, std::uint64_t id, const nlohmann::json& event) {
    const std::string kind = event_text(event, "kind").value_or("");
    const nlohmann::json* template_member = event_member(event, "template");
    const std::optional<TemplateRef> chosen = template_member ? read_template_ref(*template_member) : std::nullopt;
    // Done before the branch on kind, so a template named in a report or edit result is chosen
    // too. One without an id is passed over.
    if (chosen && !chosen->id.empty()) choose_template(app, chosen->id);
    if (const nlohmann::json* list = event_member(event, "templates")) {
        // A list that cannot be read leaves the bar's present templates as they are.
        if (auto templates = read_template_refs(*list)) {
            state<PttState>(app).hud.lock()->templates = std::move(*templates);
            push_hud_state(app);
        }
    }
    // Ends the session ahead of the branches, so a blank result or an unknown kind does not leave
    // it in Writing.
    end_key_session(app, has_id, id);

    if (kind == "edit") {
        edit_result(app, event);
    } else if (kind == "report") {
        report_result(app, event);
    } else if (kind == "macro") {
        macro_result(app, event);
    } else if (kind == "template") {
        show_card_reverting(app,
                            {"info", "neutral", "Template set", fmt::format("Hold {} and dictate", tray_ptt_key_label(app)), {}},
                            4s, [&chosen, has_id](HudState& hud) {
                                hud.template_ = chosen;
                                // A template result that carries a session id counts as picked by
                                // voice.
                                hud.byVoice = has_id;
                            });
    } else if (kind == "needs-template") {
        show_card_reverting(app,
                            {"error", "warn", "Which template?",
                             "Say \u201cuse my \u2026 template\u201d first, or pick one here.", {"pickTemplate"}},
                            12s);
    } else {
        // An unknown or missing kind ends in the same error as a blank report.
        show_dictation_error(app, "nothing-heard");
    }
}

}  // namespace tavo
