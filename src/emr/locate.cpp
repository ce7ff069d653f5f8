#include "emr/locate.h"

#include <algorithm>
#include <cstddef>

#include <fmt/format.h>

#include "emr/base64_text.h"
#include "emr/emr_state.h"
#include "emr/engine_requests.h"
#include "emr/review_window.h"
#include "emr/safe_label.h"
#include "emr/sections.h"
#include "emr/window_rect.h"
#include "shell/diag_log.h"
#include "shell/log_scrub.h"

namespace tavo {
namespace {

std::size_t code_points(std::string_view text) {
    return static_cast<std::size_t>(
        std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

const char* yes_no(bool value) { return value ? "true" : "false"; }

}  // namespace

std::optional<Patient> clone_expected_patient(const std::optional<Patient>& patient) { return patient; }

nlohmann::json expected_patient_json(const Patient& patient) {
    nlohmann::json out = nlohmann::json::object();
    out["name"] = patient.name;
    out["dateOfBirth"] = patient.dateOfBirth ? nlohmann::json(*patient.dateOfBirth) : nlohmann::json(nullptr);
    out["healthCard"] = patient.healthCard ? nlohmann::json(*patient.healthCard) : nlohmann::json(nullptr);
    return out;
}

bool section_is_multi_line(std::string_view text) {
    std::string_view trimmed = trim_note_space(text);
    return trimmed.find('\n') != std::string_view::npos || code_points(trimmed) > 120;
}

nlohmann::json sections_json(const std::vector<SendSection>& sections, bool strip_headings) {
    nlohmann::json out = nlohmann::json::array();
    for (const SendSection& section : sections)
        out.push_back({{"key", section.key},
                       {"label", section.label},
                       {"multiLine", section_is_multi_line(strip_headings ? section.text : section.text_with_heading)}});
    return out;
}

nlohmann::json locate_body(const LocateBodyParts& parts) {
    nlohmann::json body = nlohmann::json::object();
    body["image"] = base64_text(parts.jpeg);
    body["mediaType"] = "image/jpeg";
    body["width"] = parts.width;
    body["height"] = parts.height;
    body["sections"] = sections_json(parts.sections, parts.strip_headings);
    body["expectedPatient"] = parts.expected ? expected_patient_json(*parts.expected) : nlohmann::json(nullptr);
    body["emr"] = parts.emr;
    if (parts.visit_id) body["visitId"] = *parts.visit_id;
    return body;
}

std::expected<LocateResult, std::string> locate_request(const App& app, nlohmann::json body) {
    BridgeReply reply = emr_bridge_request(app, "locate", std::move(body), locate_request_timeout);
    if (!reply) return std::unexpected(reply.error());
    auto answer = read_locate_result(*reply);
    if (!answer) return std::unexpected(std::string(unexpected_answer_text));
    return std::move(*answer);
}

void log_locate_result(const std::vector<SendSection>& sections, const LocateResult& answer, std::uint32_t width,
                       std::uint32_t height) {
    const ScreenPatient& patient = answer.patient;
    diag_log(fmt::format(
        "emr: locate layout {}; image {}x{}; patient read: name {}, birth date {}, health card {} (confidence {:.2f})",
        log_scrub(answer.layout), width, height, yes_no(patient.name.has_value()),
        yes_no(patient.dateOfBirth.has_value()), yes_no(patient.healthCard.has_value()), patient.confidence));

    for (const SendSection& section : sections) {
        auto found = std::ranges::find_if(answer.targets, [&](const Target& t) { return t.key == section.key; });
        if (found == answer.targets.end()) {
            diag_log(fmt::format("emr: [{}] locate: no target", safe_label(section.key)));
            continue;
        }
        const Target& t = *found;
        diag_log(fmt::format(
            "emr: [{}] locate: {} (reason {}), field {}, kind {}, box {}, click {} (image px), existing text {}, "
            "confidence {:.2f}",
            safe_label(t.key), log_scrub(t.action), t.reason ? log_scrub(*t.reason) : std::string("-"),
            t.fieldLabel ? safe_label(*t.fieldLabel) : std::string("-"), log_scrub(t.kind),
            t.box ? rect_text({t.box->x, t.box->y, t.box->width, t.box->height}) : std::string("-"),
            t.click ? fmt::format("{:.0f},{:.0f}", t.click->x, t.click->y) : std::string("-"),
            yes_no(t.hasExistingText), t.confidence));
    }

    auto unknown = std::ranges::count_if(answer.targets, [&](const Target& t) {
        return std::ranges::none_of(sections, [&](const SendSection& s) { return s.key == t.key; });
    });
    if (unknown > 0) diag_log(fmt::format("emr: locate: {} target(s) for unknown sections", unknown));
}

StopText stop_reason_text(const std::vector<std::string>& stops) {
    auto has = [&](std::string_view code) { return std::ranges::find(stops, code) != stops.end(); };
    if (has("PATIENT_MISMATCH"))
        return {"Different patient", "The chart on screen is not this visit's patient. Nothing was pasted."};
    if (has("PATIENT_UNREADABLE"))
        return {"Can't confirm the patient",
                "Open the patient's chart so the name and date of birth are visible, then try again."};
    if (has("NO_NOTE_FIELD"))
        return {"No note field", "Open a new encounter / progress note in the chart, then try again."};
    return {"No field found", "No text box could be placed safely. Copy the sections and paste them yourself."};
}

void show_stop(const App& app, const std::string& title, const std::string& detail, const ScreenPatient& screen,
               const std::optional<Patient>& expected, std::chrono::steady_clock::time_point started) {
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    const std::uint64_t elapsed_ms = elapsed.count() > 0 ? static_cast<std::uint64_t>(elapsed.count()) : 0;
    write_emr_review(
        app,
        [&](EmrReview& view) {
            view.phase = "stop";
            view.title = title;
            view.detail = detail;
            view.rows.clear();
            view.undoHint.clear();
            view.screenPatient = screen;
            view.expectedPatient = clone_expected_patient(expected);
            view.elapsedMs = elapsed_ms;
        },
        ShowCard::Yes);
}

void ask_patient(const App& app, const std::optional<std::string>& note_title, const ScreenPatient& screen) {
    constexpr std::string_view question = "This visit has no patient yet. TAVO will fill this chart only.";
    write_emr_review(
        app,
        [&](EmrReview& view) {
            view.phase = "confirm";
            view.title = "Is this the right patient?";
            view.detail = note_title ? fmt::format("{}. {}", *note_title, question) : std::string(question);
            view.rows.clear();
            view.undoHint.clear();
            view.screenPatient = screen;
            view.expectedPatient.reset();
            view.elapsedMs = 0;
        },
        ShowCard::Yes);
}

}  // namespace tavo
