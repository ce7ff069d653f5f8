/*
 * Decides whether a pass may work on the chart in the EMR window. run_patient_check notes the
 * title's fingerprint, sends a screenshot and the expected patient to the checker, and turns the
 * answer into a verdict, asking the doctor on the card when the visit has no patient. It looks at
 * the window once more before it lets the pass proceed. The card's view and the pending question
 * live in AssistState, which the answering side shares.
 */
#include "assist/patient_check.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <string_view>

#include "assist/assist_requests.h"
#include "assist/assist_window.h"
#include "assist/title_fingerprint.h"
#include "emr/approval.h"
#include "emr/base64_text.h"
#include "emr/locate.h"
#include "emr/window_info.h"

namespace tavo::assist {
namespace {

using nlohmann::json;

constexpr std::string_view unexpected_answer_text = "Unexpected answer";
constexpr std::string_view checking_text = "Checking the patient…";

// A missing or null member is simply no text; one of another type also sets `bad`. The flag is
// never cleared here, so one flag can serve several reads and be tested once at the end.
std::optional<std::string> optional_text(const json& object, const char* key, bool& bad) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) {
        bad = true;
        return std::nullopt;
    }
    return it->get<std::string>();
}

// The search goes on behind the inserted text, so a `to` that contains `from` does not loop.
// `from` must not be empty, as an empty text is found at every position.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string quoted_list(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ", ";
        // Dumping as JSON escapes quotes and line breaks, and the replace handler keeps invalid
        // UTF-8 from throwing, so a code from the answer cannot break the log entry.
        out += json(texts[i]).dump(-1, ' ', false, json::error_handler_t::replace);
    }
    return out + "]";
}

bool blank(const std::optional<std::string>& text) {
    return !text || text->find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

// Keeps its own App, since the shared pointer handed out may outlive the reference it was made
// from.
class EngineChecker final : public PatientChecker {
public:
    explicit EngineChecker(App app) : app_(app) {}
    std::expected<json, std::string> check(const json& body) override {
        return assist_bridge_request(app_, "patientCheck", body, assist_patient_check_timeout);
    }

private:
    App app_;
};

// The stop for every answer that patient_verdict does not accept.
verdict::PatientStop unreadable() {
    auto text = patient_stop_message({"PATIENT_UNREADABLE"});
    return {std::move(text.title), std::move(text.detail)};
}

}  // namespace

// Only `decision` is required; `stops` and `patient` may be missing or null and then stay empty. A
// decision with an unknown word is read without error and becomes a stop in patient_verdict.
std::expected<PatientCheck, std::string> read_patient_check(const json& answer) {
    auto unexpected = [] { return std::unexpected(std::string(unexpected_answer_text)); };
    if (!answer.is_object()) return unexpected();
    auto decision = answer.find("decision");
    if (decision == answer.end() || !decision->is_string()) return unexpected();
    PatientCheck out{decision->get<std::string>(), {}, {}};
    if (auto stops = answer.find("stops"); stops != answer.end() && !stops->is_null()) {
        if (!stops->is_array()) return unexpected();
        for (const json& code : *stops) {
            if (!code.is_string()) return unexpected();
            out.stops.push_back(code.get<std::string>());
        }
    }
    if (auto patient = answer.find("patient"); patient != answer.end() && !patient->is_null()) {
        if (!patient->is_object()) return unexpected();
        bool bad = false;
        out.patient.name = optional_text(*patient, "name", bad);
        out.patient.dateOfBirth = optional_text(*patient, "dateOfBirth", bad);
        out.patient.healthCard = optional_text(*patient, "healthCard", bad);
        if (auto confidence = patient->find("confidence"); confidence != patient->end() && !confidence->is_null()) {
            if (!confidence->is_number()) bad = true;
            else out.patient.confidence = confidence->get<double>();
        }
        if (bad) return unexpected();
    }
    return out;
}

std::expected<PatientCheck, std::string> request_patient_check(const App& app, const json& body) {
    auto answer = EngineChecker(app).check(body);
    if (!answer) return std::unexpected(answer.error());
    return read_patient_check(*answer);
}

std::shared_ptr<PatientChecker> engine_patient_checker(const App& app) { return std::make_shared<EngineChecker>(app); }

json patient_check_body(const WindowCapture& capture, const std::optional<Patient>& expected,
                        const std::string& emr) {
    static constexpr std::array<std::string_view, 4> known{"oscar", "accuro", "ps-suite", "med-access"};
    // A product outside the list goes out as "other", so the service gets one of five values.
    const bool is_known = std::ranges::find(known, emr) != known.end();
    return json{{"image", base64_text(capture.png)},
                {"mediaType", "image/png"},
                {"width", capture.width},
                {"height", capture.height},
                {"expectedPatient", expected ? expected_patient_json(*expected) : json(nullptr)},
                {"emr", is_known ? emr : std::string("other")}};
}

// A mismatch outranks other codes wherever it stands in the list. Without one, even an empty or
// unknown list gives the unreadable text.
StopText patient_stop_message(const std::vector<std::string>& stops) {
    const bool mismatch = std::ranges::find(stops, "PATIENT_MISMATCH") != stops.end();
    auto text = stop_reason_text({mismatch ? "PATIENT_MISMATCH" : "PATIENT_UNREADABLE"});
    // stop_reason_text speaks of pasting, while this pass types; a detail without that sentence
    // stays as it is.
    return {std::move(text.title), replace_all(std::move(text.detail), "Nothing was pasted.", "Nothing was typed.")};
}

// Accepts just two combinations. "proceed" needs an expected patient and no stops; "confirm" needs
// no expected patient, no stops and a name to show. So "proceed" with one stop code, or "proceed"
// for a visit without a patient, ends as unreadable.
std::variant<verdict::Proceed, verdict::PatientStop, verdict::Ask> patient_verdict(const PatientCheck& check,
                                                                                  bool expected) {
    if (check.decision == "stop") {
        auto text = patient_stop_message(check.stops);
        return verdict::PatientStop{std::move(text.title), std::move(text.detail)};
    }
    if (check.decision == "proceed" && expected && check.stops.empty()) return verdict::Proceed{};
    if (check.decision == "confirm" && !expected && check.stops.empty() && !blank(check.patient.name))
        return verdict::Ask{};
    return unreadable();
}

// Updates the card twice: the expected patient before the request, which may take a while, and the
// patient read from the screen once the answer is understood. On an error the card keeps the first
// state.
std::expected<PatientCheck, std::string> check_patient(const PatientCheckContext& context,
                                                       const WindowCapture& capture,
                                                       const std::optional<Patient>& expected) {
    write_assist_view(context.app, [&](AssistView& view) {
        view.detail = std::string(checking_text);
        view.expectedPatient = expected;
    });
    show_assist_card(context.app);
    if (!context.checker) return std::unexpected(std::string("no patient check"));
    auto answer = context.checker->check(patient_check_body(capture, expected, context.emr));
    if (!answer) return std::unexpected(answer.error());
    auto check = read_patient_check(*answer);
    if (!check) return check;
    write_assist_view(context.app, [&](AssistView& view) { view.screenPatient = check->patient; });
    show_assist_card(context.app);
    return check;
}

bool ask_patient_confirmation(const App& app) {
    auto& assist = state<AssistState>(app);
    // The sender is stored before the card turns to "confirm", so an answer given right away finds
    // somewhere to go. The lock lasts for that statement only, leaving the answering side free to
    // take it during the wait.
    auto [sender, receiver] = platform::make_one_shot<bool>();
    *assist.pending_question.lock() = std::move(sender);
    write_assist_view(app, [](AssistView& view) {
        view.phase = "confirm";
        view.title = "Is this the right patient?";
        view.detail = "This visit has no patient yet. EMR Assist will fill this chart only.";
    });
    show_assist_card(app);
    const std::optional<bool> answer = wait_for_decision(std::move(receiver));
    // Removes the sender however the wait ended, so a late answer does not reach a question that
    // is over.
    assist.pending_question.lock()->reset();
    // No answer counts the same as "no"; only a clear true goes on.
    if (answer != true) return false;
    write_assist_view(app, [](AssistView& view) {
        view.phase = "working";
        view.detail = "Starting…";
    });
    show_assist_card(app);
    return true;
}

PatientVerdict run_patient_check(const PatientCheckContext& context, platform::WindowId window,
                                 const std::optional<Patient>& expected, StatusSink& status, LogSink& log,
                                 std::optional<std::uint64_t>& fingerprint) {
    status.publish({0, std::nullopt, std::string(checking_text)});
    // Taken before the capture, so a change of title during the capture, the request or the
    // question shows up in the comparison at the end.
    const auto before = window_title_fingerprint(context.app, window);
    auto capture = capture_assist_screenshot(context.app, window);
    if (!capture) return verdict::Failed{fmt::format("Could not check the patient: {}", capture.error())};
    auto check = check_patient(context, *capture, expected);
    if (!check) return verdict::Failed{fmt::format("Could not check the patient: {}", check.error())};
    log.write(fmt::format("assist: patient check {} {} (expected: {})", check->decision, quoted_list(check->stops),
                          expected ? "true" : "false"));

    verdict::Proceed proceed;
    auto decided = patient_verdict(*check, expected.has_value());
    if (auto* stop = std::get_if<verdict::PatientStop>(&decided)) return std::move(*stop);
    if (std::holds_alternative<verdict::Ask>(decided)) {
        if (!ask_patient_confirmation(context.app)) {
            log.write("assist: patient not confirmed");
            return verdict::NotConfirmed{};
        }
        log.write("assist: patient confirmed by the doctor");
        // The name can be dereferenced because patient_verdict asks only when it is present and
        // not blank. The birth date and the health card may be missing.
        proceed.confirmed = Patient{*check->patient.name, check->patient.dateOfBirth, check->patient.healthCard};
    }
    // Runs for a direct "proceed" as well as after a confirmation, as the chart may have been
    // switched while the request or the doctor's answer was awaited.
    if (!visible_window_rect(context.app, window) || window_title_fingerprint(context.app, window) != before) {
        log.write("assist: the EMR window changed during the patient check");
        return verdict::Failed{"The chart changed during the patient check; nothing was typed"};
    }
    // Written only on success; every other return leaves the caller's fingerprint as it was.
    fingerprint = before;
    return proceed;
}

}  // namespace tavo::assist
