/*
 * Carries one send from the trigger to the report, on its own thread. send_to_emr_thread wraps
 * send_to_emr_run, which picks and approves the window, reads the note, has the sections located
 * on a picture, fills the fields and checks the result by reading boxes and, where needed, by
 * screenshot. Questions to the user travel through the pending decision in EmrState, which the run
 * files before it shows a card and then waits on. An error comes back as text and is shown by the
 * thread; a run that ends on a card of its own returns success.
 */
#include "emr/send_to_emr_run.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "emr/approval.h"
#include "emr/base64_text.h"
#include "emr/clipboard.h"
#include "emr/emr_state.h"
#include "emr/engine_requests.h"
#include "emr/fill.h"
#include "emr/fill_plan.h"
#include "emr/identity.h"
#include "emr/locate.h"
#include "emr/note_key.h"
#include "emr/paste_clock.h"
#include "emr/paste_lock.h"
#include "emr/report.h"
#include "emr/review_clock.h"
#include "emr/review_window.h"
#include "emr/safe_label.h"
#include "emr/section_keys.h"
#include "emr/sections.h"
#include "emr/ui_automation.h"
#include "emr/verify.h"
#include "emr/window_choice.h"
#include "emr/window_info.h"
#include "platform/locked.h"
#include "platform/threads.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/log_unicode.h"
#include "shell/status_line.h"

namespace tavo {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr std::string_view undo_hint = "To undo, click a field and press Ctrl+Z.";
// How long the thread waits, once, when the trigger's process is not in front yet.
constexpr std::chrono::milliseconds settle_wait{250};

// A static inside the function is built on first use, with no dependence on the order in which
// other globals are built.
platform::Locked<SendRunHooks>& hooks_cell() {
    static platform::Locked<SendRunHooks> cell;
    return cell;
}

// Counts the bytes that are not UTF-8 continuation bytes, so an accented letter of two bytes
// counts as one.
std::size_t code_point_count(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::uint64_t elapsed_ms(Clock::time_point started) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    return elapsed > 0 ? static_cast<std::uint64_t>(elapsed) : 0;
}

const char* yes_no(bool value) { return value ? "true" : "false"; }

// Pictures in this run go through here, so a capture hook replaces the first picture and those of
// the check alike.
std::expected<EmrScreenshot, std::string> capture(const App& app, platform::WindowId window) {
    const auto& hooks = send_run_hooks();
    return hooks.capture ? hooks.capture(app, window) : capture_emr_window(app, window);
}

// Files the sending end of a new yes/no question (dropping an older one) and hands back the
// receiving end.
platform::OneShotReceiver<bool> file_decision(EmrState& emr) {
    // Callers file the question before they show its card; the other way round, a quick answer
    // would find no sender to go to.
    auto [sender, receiver] = platform::make_one_shot<bool>();
    *emr.pending_decision.lock() = std::move(sender);
    return std::move(receiver);
}

// Called once the wait is over, so that a late click finds no open question.
void drop_decision(EmrState& emr) { emr.pending_decision.lock()->reset(); }

// The approval question is hidden only while it is still on the card. The look and the hide
// are one step on the main thread: "Change EMR window" answers no and puts up its own screen
// there, and a hide posted after a separate look would take that screen away.
void hide_if_still_approving(const App& app) {
    // The work may run after this function has returned, so it keeps its own copy.
    App copy = app;
    auto work = [copy] {
        if (state<EmrState>(copy).review.lock()->phase == "approve") hide_emr_review(copy);
    };
    if (app.fw().is_main_thread()) {
        work();
    } else {
        (void)app.fw().post(std::move(work));
    }
}

// The promise must match what was identified: with a known site it names that site, and for a
// browser without one it says openly that any window of that browser counts.
std::string approval_sentence(const EmrApp& identity) {
    if (identity.browser && identity.host)
        return fmt::format("Send to EMR will read and fill only {} windows on {}.", identity.name, *identity.host);
    if (identity.browser)
        return fmt::format(
            "Send to EMR will read and fill only {} windows. The site could not be read without a screenshot, so any {} "
            "window counts.",
            identity.name, identity.name);
    return fmt::format("Send to EMR will read and fill only {} windows.", identity.name);
}

struct Note {
    std::string text;
    // Absent for a copied note, which belongs to no known visit; the note key, the locate request
    // and the screenshot check all receive it.
    std::optional<std::string> visit_id;
    std::optional<std::string> title;
    // Values still to be confirmed in the visit; anything above 0 ends the run before the locate
    // request.
    std::uint64_t verify_count = 0;
};

// The copied note, unless it has outlived the paste's time to live: a note that old may
// belong to the previous patient, and the paste refuses it too.
std::optional<std::string> live_received_note(const App& app, std::uint64_t ttl_minutes) {
    auto note = state<AppState>(app).received_note.lock();
    if (!note->text) return std::nullopt;
    // The cap keeps the conversion to a finer clock unit from overflowing: 100,000,000 minutes are
    // 6 × 10^18 nanoseconds, which still fits a signed 64-bit count of about 9.2 × 10^18.
    const auto ttl = std::chrono::minutes(std::min<std::uint64_t>(ttl_minutes, 100'000'000));
    // A note exactly as old as the limit still counts; it is dropped only past it.
    if (note->touched_at && paste_clock().now() - *note->touched_at > ttl) return std::nullopt;
    return note->text;
}

std::string visit_failure_text(std::string_view error) {
    // Trailing dots go first because a sentence is added: "Timed out." becomes "Timed out. Nothing
    // was read." and not "Timed out.. Nothing was read."
    std::string_view text = trim_note_space(error);
    while (!text.empty() && text.back() == '.') text.remove_suffix(1);
    return fmt::format("{}. Nothing was read.", text);
}

// Asks for the visit and turns the reply into a note. A visit chosen for sending is named in the
// request and rules out the copied note; without one the request body is null and the copied note
// stands by as a substitute.
std::expected<Note, std::string> read_note(const App& app, const Settings& settings) {
    auto& emr = state<EmrState>(app);
    const std::optional<std::string> send_visit = emr.send_visit_id.get();
    const json body = send_visit ? json{{"visitId", *send_visit}} : json(nullptr);
    BridgeReply reply = emr_bridge_request(app, "visit", body, visit_request_timeout);
    std::optional<std::string> copied;
    // Read after the reply has come, so the note's age is judged at that moment and not before the
    // wait.
    if (!send_visit) copied = live_received_note(app, settings.noteTtlMinutes);

    // A failed request ends the run even when a copied note is at hand; only a null result lets
    // the copied note in.
    if (!reply) {
        diag_log(fmt::format("emr: visit not read, stopped ({})", first_code_points(reply.error(), 80)));
        return std::unexpected(visit_failure_text(reply.error()));
    }
    const json& result = *reply;
    if (result.is_null()) {
        if (!copied) return std::unexpected(std::string(no_visit_text));
        return Note{*copied, std::nullopt, "Last copied note", 0};
    }
    if (!result.is_object()) return std::unexpected(std::string(unexpected_visit_text));
    const auto visit_id = result.find("visitId");
    if (visit_id == result.end() || !visit_id->is_string()) return std::unexpected(std::string(unexpected_visit_text));
    Note note;
    note.visit_id = visit_id->get<std::string>();
    if (auto text = result.find("note"); text != result.end() && text->is_string()) note.text = text->get<std::string>();
    // A note of nothing but white space counts as no note yet.
    if (trim_note_space(note.text).empty()) return std::unexpected(std::string(no_note_yet_text));
    // The title is for display only, so a missing or odd one falls back to "Latest visit" and does
    // not fail the read.
    if (auto latest = result.find("latest"); latest != result.end() && latest->is_object()) {
        note.title = "Latest visit";
        if (auto title = latest->find("title"); title != latest->end() && title->is_string()) {
            const std::string_view trimmed = trim_note_space(title->get_ref<const std::string&>());
            if (!trimmed.empty()) note.title = "Latest visit: " + std::string(first_code_points(trimmed, 80));
        }
    }
    // The sign is tested before the unsigned read, because a negative integer would turn into a
    // huge count. A value of -1 is passed over and the count stays 0.
    if (auto count = result.find("verifyCount"); count != result.end() && count->is_number_integer() &&
                                                   (count->is_number_unsigned() || count->get<std::int64_t>() >= 0))
        note.verify_count = count->get<std::uint64_t>();
    return note;
}

// Steps 2 to 8: the window and whether it may be used. None: the run has ended quietly.
struct ChosenWindow {
    EmrWindowChoice choice;
};

// Has three outcomes: an error for the thread to show, no value when the user has already been
// shown a card or has declined, and a window that may be read and filled. Nothing of the note is
// fetched before this returns a window.
std::expected<std::optional<ChosenWindow>, std::string> check_window(const App& app, SendTrigger trigger) {
    const std::uint32_t own_pid = app.desk().processes().own_process_id();
    EmrWindowChoice choice = choose_emr_window(app, trigger.usable, trigger.pid, own_pid);
    diag_log(fmt::format("emr: window {}", choice.description));
    const std::optional<EmrApp> approved = approved_emr_app(app);

    if (!choice.found) {
        // Without an approved application the user is asked to point out the EMR window; with one,
        // the refusal is shown at no particular place, since there is no window to put it beside.
        if (!approved) {
            ask_emr_window(app);
        } else {
            const RefusalText refusal = emr_refusal_text(*approved, GateResult::OtherApp);
            show_emr_screen(app, {"refused", refusal.title, refusal.detail, 0}, ReviewPlacement{});
        }
        diag_log("emr: no safe window (Click the chart first, then send again.)");
        return std::optional<ChosenWindow>{};
    }

    const EmrApp identity = emr_identity(app, choice.hwnd, choice.pid);
    const GateResult gate = emr_gate(approved, identity);
    diag_log(fmt::format("emr: identity app {} (browser {}, site {}); window at {}; gate {}", identity.app,
                         yes_no(identity.browser), identity.host.value_or("not read"), rect_text(choice.rect),
                         gate_result_name(gate)));
    const ReviewPlacement at_window{choice.rect};

    // This branch dereferences `approved`, so emr_gate may give these two results only when an
    // approval exists.
    if (gate == GateResult::OtherApp || gate == GateResult::OtherHost) {
        diag_log(fmt::format("emr: refused {} ({}, approved {})", identity.app, gate_result_name(gate), approved->app));
        const RefusalText refusal = emr_refusal_text(*approved, gate);
        show_emr_screen(app, {"refused", refusal.title, refusal.detail, 0}, at_window);
        set_status(app, "Send to EMR: not your EMR window", true);
        return std::optional<ChosenWindow>{};
    }

    if (gate == GateResult::NoApproval) {
        // The account is looked up before the question goes up, so a signed-out user gets the
        // sign-in text and no card.
        if (!account_info_snapshot(app).account_id) return std::unexpected(std::string(sign_in_first_text));
        diag_log(fmt::format("emr: asking to approve {} (site read: {})", identity.app, yes_no(identity.host.has_value())));
        auto& emr = state<EmrState>(app);
        auto receiver = file_decision(emr);
        show_emr_screen(app,
                        {"approve", "Is this your EMR?",
                         fmt::format("EMR: {}. {}", emr_app_label(identity), approval_sentence(identity)), 0},
                        at_window);
        const std::optional<bool> answer = wait_for_decision(std::move(receiver));
        drop_decision(emr);
        // Comparing the optional with true treats a missing answer like a no: only an explicit yes
        // approves.
        if (answer != true) {
            hide_if_still_approving(app);
            return std::optional<ChosenWindow>{};
        }
        // The approval is stored only after the yes, and the same run then goes on without a
        // second trigger.
        approve_emr_app(app, identity);
        diag_log(fmt::format("emr: approved {}", identity.app));
    }
    return std::optional<ChosenWindow>{ChosenWindow{std::move(choice)}};
}

std::string stops_text(const std::vector<std::string>& stops) {
    std::string out = "[";
    for (std::size_t i = 0; i < stops.size(); ++i) out += fmt::format("{}\"{}\"", i ? ", " : "", stops[i]);
    return out + "]";
}

void log_plan(const std::vector<FillTarget>& plan, const WindowRect& rect, const EmrScreenshot& shot) {
    for (const FillTarget& target : plan) {
        // Picture pixels are scaled to the window and moved to its corner. With the window at x
        // 100 and 3200 wide, a picture 1600 wide and a click at 400, the log shows 100 + 400 *
        // 3200 / 1600 = 900.
        const double x = rect.x + target.click.x * rect.width / shot.width;
        const double y = rect.y + target.click.y * rect.height / shot.height;
        // The section's text appears only as a character count.
        diag_log(fmt::format("emr: [{}] plan: box label {}, click {:.0f},{:.0f} on screen, {} line, existing text {}, "
                             "{} chars",
                             log_label(target), target.fieldLabel ? safe_label(*target.fieldLabel) : "-", x, y,
                             target.multiLine ? "multi" : "single", yes_no(target.hasExistingText),
                             code_point_count(target.text)));
    }
}

// Step 23: the user's clipboard is saved and put back around the fill, under the paste lock,
// however the fill ends.
class ClipboardAround {
public:
    // Members are built in the order they are declared, so the lock is taken before the clipboard
    // is saved. Moving `saved_` above `lock_` would let another paste change the clipboard in
    // between.
    explicit ClipboardAround(const App& app) : app_(app), lock_(take_paste_lock(app)), saved_(save_clipboard(app)) {}
    ClipboardAround(const ClipboardAround&) = delete;
    ClipboardAround& operator=(const ClipboardAround&) = delete;
    // Covers a fill that throws; on the normal path restore has run already and this does nothing.
    ~ClipboardAround() { restore(); }
    void restore() {
        // A second restore would overwrite whatever the user has copied since the first.
        if (restored_) return;
        restored_ = true;
        // The clipboard is put back before the lock is released, so the next holder does not find
        // this fill's text and save it as the user's own. The lock may be absent, hence the test.
        restore_clipboard(app_, saved_.text);
        if (lock_) lock_->release();
    }

private:
    App app_;
    std::optional<PasteLock> lock_;
    SavedClipboard saved_;
    bool restored_ = false;
};

// Takes a fresh picture after the fill and asks the service whether each field in `fields` landed.
// `shot` is the picture from before the fill and supplies only the size that positions are
// measured in. Failures here return empty verdicts and do not end the run, since the text is
// already in the chart.
ScreenshotVerdicts screenshot_check(const App& app, const EmrWindow& window, const EmrScreenshot& shot,
                                    const std::vector<VerifyField>& fields, const std::optional<std::string>& visit_id) {
    show_checking(app);
    auto first = capture(app, window.hwnd);
    if (!first) return {};
    json body{{"image", base64_text(first->jpeg)},
              {"mediaType", "image/jpeg"},
              {"width", first->width},
              {"height", first->height},
              {"checks", verify_checks_json(fields)}};
    const auto& hooks = send_run_hooks();
    // Holds the key of the field that was scrolled, or nothing; only a scroll gives a reason for a
    // second picture.
    const std::optional<std::string> scrolled = hooks.scroll
                                                    ? hooks.scroll(app, window, shot.width, shot.height, fields)
                                                    : scroll_long_box(app, window, shot.width, shot.height, fields);
    if (scrolled) {
        auto second = capture(app, window.hwnd);
        // The request carries one width and height for both pictures, so a second one of another
        // size cannot be used.
        if (!second || second->width != first->width || second->height != first->height) {
            diag_log("emr: second screenshot not used (failed or a different size)");
        } else {
            body["scrolledImage"] = base64_text(second->jpeg);
            body["scrolledKey"] = *scrolled;
        }
    }
    if (visit_id) body["visitId"] = *visit_id;
    auto answer = verify_request(app, body);
    // Only a request that carried the second picture is tried again, without it. Picture and key
    // are removed together, as one means nothing without the other; a request that failed with a
    // single picture is not repeated.
    if (!answer && body.contains("scrolledImage")) {
        diag_log(fmt::format("emr: screenshot check with two screenshots failed ({}); once more with one",
                             first_code_points(answer.error(), 80)));
        body.erase("scrolledImage");
        body.erase("scrolledKey");
        answer = verify_request(app, body);
    }
    if (!answer) {
        diag_log(fmt::format("emr: screenshot check failed ({})", first_code_points(answer.error(), 80)));
        return {};
    }
    for (const VerifyItem& item : *answer)
        diag_log(fmt::format("emr: [{}] screenshot check: landed {} (partial {}, partly visible {})",
                             safe_label(item.key), yes_no(item.landed), yes_no(item.partial),
                             yes_no(item.partlyVisible)));
    return screenshot_verdicts(*answer);
}

}  // namespace

// Replaces the whole set, so a hook left empty goes back to the real function.
void set_send_run_hooks(SendRunHooks hooks) { hooks_cell().set(std::move(hooks)); }

const SendRunHooks& send_run_hooks() {
    // Hooks are set by tests before a run starts and stay put while it runs.
    static thread_local SendRunHooks copy;
    // The next call on the same thread assigns to this object again, also while a caller still
    // holds the reference: send_to_emr_run keeps one across screenshot_check, which calls here
    // too. That works because the hooks do not change during a run.
    copy = hooks_cell().get();
    return copy;
}

// Runs the steps in a fixed order, and the ones that can refuse all come before the first paste.
// An error return is left to the thread to show; an empty success means a finished run or one that
// ended on its own card.
std::expected<void, std::string> send_to_emr_run(const App& app, Clock::time_point started, SendTrigger trigger) {
    // One copy for the whole run, so a change in Settings midway cannot make the locate request,
    // the plan and the report disagree about stripped headings.
    const Settings settings = state<AppState>(app).settings.get();
    auto& emr = state<EmrState>(app);

    auto checked = check_window(app, trigger);
    if (!checked) return std::unexpected(checked.error());
    if (!*checked) return {};
    // A reference into `checked`, which lives to the end of the function.
    const EmrWindowChoice& choice = (*checked)->choice;
    const ReviewPlacement at_window{choice.rect};

    auto read = read_note(app, settings);
    if (!read) return std::unexpected(read.error());
    const Note& note = *read;

    // Stops ahead of the locate request and the fill, so a note with open values reaches neither.
    if (note.verify_count > 0) {
        diag_log(fmt::format("emr: refused, {} value(s) to verify", note.verify_count));
        const std::string detail =
            note.verify_count == 1
                ? std::string("1 value needs review before this note can be sent to the EMR. Open the visit in TAVO to "
                              "confirm or fix it, then send again. Nothing was pasted.")
                : fmt::format("{} values need review before this note can be sent to the EMR. Open the visit in TAVO "
                              "to confirm or fix them, then send again. Nothing was pasted.",
                              note.verify_count);
        show_emr_screen(app, {"stop", "Values to check first", detail, elapsed_ms(started)}, at_window);
        set_status(app, "Send to EMR: values to check first", true);
        return {};
    }

    const std::vector<SendSection> sections = send_sections(note.text);
    // The key comes from the text and the visit together; a note that was edited or belongs to
    // another visit is looked up afresh.
    const std::string key = note_key(note.text, note.visit_id);
    std::optional<Patient> expected;
    {
        // The inner block ends the lock before the card, the picture and the request, which may
        // take long.
        auto patients = emr.expected_patients.lock();
        if (auto found = patients->find(key); found != patients->end()) expected = found->second;
    }

    show_emr_screen(app,
                    {"working", "Reading the EMR window…",
                     note.title ? fmt::format("{} · {} sections to place", *note.title, sections.size())
                                : fmt::format("{} sections to place", sections.size()),
                     0},
                    at_window);
    diag_log(fmt::format("emr: send started ({} sections, expected patient: {})", sections.size(),
                         yes_no(expected.has_value())));

    // Some applications (browsers above all) build their accessibility tree only when asked;
    // asking for the frame's children wakes it before the fill needs it. A plain child read
    // has the tree service's short answer deadline, where a search would wait much longer.
    {
        auto& tree = uia_client_for_thread(app);
        if (platform::ElementRef root = tree.element_of_window(choice.hwnd)) (void)tree.children(root);
    }

    // Positions in the answer, the plan and the scroll step are measured in this picture's pixels,
    // so its width and height travel with them to the fill.
    auto shot = capture(app, choice.hwnd);
    if (!shot) return std::unexpected(shot.error());

    LocateBodyParts parts;
    parts.jpeg = shot->jpeg;
    parts.width = shot->width;
    parts.height = shot->height;
    parts.sections = sections;
    parts.strip_headings = settings.stripSectionHeadings;
    parts.expected = clone_expected_patient(expected);
    parts.emr = settings.emr.emr;
    parts.visit_id = note.visit_id;
    auto located = locate_request(app, locate_body(parts));
    if (!located) return std::unexpected(located.error());
    const LocateResult& answer = *located;
    diag_log(fmt::format("emr: locate {} ({} ms, stops {})", answer.decision, answer.durationMs,
                         stops_text(answer.stops)));
    log_locate_result(sections, answer, shot->width, shot->height);

    if (answer.decision == "stop") {
        const StopText stop = stop_reason_text(answer.stops);
        show_stop(app, stop.title, stop.detail, answer.patient, expected, started);
        set_status(app, std::string(stopped_status_text), true);
        return {};
    }
    // The question is filed before it is shown, as with the approval, and no answer ends the run
    // like a no.
    if (answer.decision == "confirm") {
        auto receiver = file_decision(emr);
        ask_patient(app, note.title, answer.patient);
        const std::optional<bool> yes = wait_for_decision(std::move(receiver));
        drop_decision(emr);
        if (yes != true) {
            hide_emr_review(app);
            return {};
        }
        // Kept under the note's key only after a yes, so a later send of the same note tells the
        // locate step whom to expect. Without a name nothing is kept, and that send starts with no
        // expected patient.
        if (answer.patient.name) {
            Patient confirmed{*answer.patient.name, answer.patient.dateOfBirth, answer.patient.healthCard};
            (*emr.expected_patients.lock())[key] = std::move(confirmed);
        }
    }

    const std::vector<FillTarget> plan = plan_fill(sections, answer.targets, settings.stripSectionHeadings);
    diag_log(fmt::format("emr: plan {} field(s) for {} section(s) (headings stripped {})", plan.size(),
                         sections.size(), yes_no(settings.stripSectionHeadings)));
    log_plan(plan, choice.rect, *shot);

    show_filling(app, plan.size());
    hide_emr_review(app);
    // `hidden` lives to the end of the function, so its scope covers the read-back and the
    // screenshots as well as the fill.
    OwnWindowsGuard hidden = hide_own_windows(app);

    const EmrWindow window{choice.hwnd, choice.pid, choice.rect};
    const auto& hooks = send_run_hooks();
    // Declared outside the block because the checks and the report need the results after the
    // clipboard is back.
    std::vector<FillResult> results;
    {
        ClipboardAround clipboard(app);
        results = hooks.fill ? hooks.fill(app, window, shot->width, shot->height, plan)
                             : fill_targets(app, window, shot->width, shot->height, plan);
        // An application may read the clipboard only some time after the paste keys arrive.
        // Restoring at once could make it insert the user's earlier clipboard text in place of the
        // section.
        paste_clock().sleep(std::chrono::milliseconds(settings.restoreDelayMs));
        clipboard.restore();
    }

    // Boxes are read back first, and select_for_verify then picks the fields that go to the
    // screenshot check. With none picked, no picture is sent and `verdicts` stays empty.
    const ReadBackVerdicts read_back =
        hooks.read_back ? hooks.read_back(app, plan, results) : read_back_fields(app, plan, results);
    const std::vector<VerifyField> fields = select_for_verify(plan, results, read_back);
    ScreenshotVerdicts verdicts;
    if (!fields.empty()) verdicts = screenshot_check(app, window, *shot, fields, note.visit_id);

    const CheckCounts counts = check_counts(read_back, verdicts);
    diag_log(fmt::format("emr: checked {} by reading the box, {} on a screenshot, {} misplaced", counts.read_back,
                         fields.size(), counts.misplaced));

    // Brings the outcome of each step together by section; it needs the located targets besides
    // the plan.
    FieldResults report =
        field_results(sections, answer.targets, plan, results, read_back, verdicts, settings.stripSectionHeadings);
    {
        // The texts replace those of the previous run, and the time is set under the same lock so
        // that a reader never sees new texts with an old time.
        auto kept = emr.kept_texts.lock();
        kept->texts = report.kept_texts;
        kept->stored_at = review_clock().now();
    }
    for (const EmrReviewRow& row : report.rows)
        diag_log(fmt::format("emr: [{}] result: {}", safe_label(row.key), row.status));
    const std::size_t verified = verified_count(report.rows);
    diag_log(fmt::format("emr: done, {}/{} verified in {} ms", verified, report.rows.size(), elapsed_ms(started)));
    show_report(app, report.rows, verified, answer.patient, std::string(undo_hint), started);

    // A report of rows that are all left to copy put nothing into the chart.
    const bool reached_emr =
        std::any_of(report.rows.begin(), report.rows.end(), [](const EmrReviewRow& row) { return row.status != "copy"; });
    // Rows of "copy" alone, or no rows, give the stopped text; a single row with another status is
    // enough for the sent text.
    set_status(app, std::string(reached_emr ? sent_status_text : stopped_status_text), true);
    return {};
}

void send_to_emr_thread(const App& app, SendTrigger trigger) {
    const Clock::time_point started = Clock::now();
    auto& emr = state<EmrState>(app);
    // The destructor clears the flag on any way out of the thread, after the last card has been
    // put up. Until then a new trigger is answered with Running.
    struct BusyClear {
        std::atomic<bool>& busy;
        ~BusyClear() { busy.store(false); }
    } clear{emr.busy};

    std::expected<void, std::string> outcome;
    try {
        // The trigger may come just before its window is back in front. The wait happens once and
        // the result is not looked at again; check_window decides what is there afterwards.
        if (trigger.usable && trigger.pid != 0 && foreground_process_id(app) != trigger.pid)
            paste_clock().sleep(settle_wait);
        outcome = send_to_emr_run(app, started, trigger);
    } catch (...) {
        // Any exception would end the program from this thread; it ends the run instead.
        outcome = std::unexpected(std::string(internal_error_text));
    }
    // Also taken by runs that stopped or were declined, because these have shown their own card or
    // need none.
    if (outcome) return;
    // Logging and showing can throw as well, and an exception leaving the thread would end the
    // program, hence a second guard.
    try {
        // The log gets the first 80 code points of the error; the card shows it in full.
        diag_log(fmt::format("emr: error ({})", first_code_points(outcome.error(), 80)));
        show_emr_screen(app, {"error", "Send to EMR stopped", outcome.error(), 0}, std::nullopt);
    } catch (...) {
        // Nothing more can be shown; `busy` is still cleared.
    }
}

}  // namespace tavo
