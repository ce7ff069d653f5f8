#pragma once
// The locate step of a Send to EMR run: its request body and request, the log lines of the
// answer, and the two screens it may lead to (a stop, or the question whether the chart on
// screen is the right patient).
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "emr/locate_records.h"
#include "emr/patient.h"
#include "shell/app.h"

namespace tavo {

inline constexpr std::string_view unexpected_answer_text = "Unexpected answer";

std::optional<Patient> clone_expected_patient(const std::optional<Patient>& patient);

// {name, dateOfBirth, healthCard}, the optional two as null when absent.
nlohmann::json expected_patient_json(const Patient& patient);

// Whether a section's text, trimmed, is multi-line: it holds a line feed or has more than 120
// code points.
bool section_is_multi_line(std::string_view text);

// [{key, label, multiLine}] in order; multiLine from `text` with headings stripped, else from
// `text_with_heading`.
nlohmann::json sections_json(const std::vector<SendSection>& sections, bool strip_headings);

struct LocateBodyParts {
    std::string jpeg;  // the screenshot's bytes
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<SendSection> sections;
    bool strip_headings = false;
    std::optional<Patient> expected;
    std::string emr = "other";
    std::optional<std::string> visit_id;
};
nlohmann::json locate_body(const LocateBodyParts& parts);

// The engine's "locate" request (60 s); an answer that is no LocateResult gives
// "Unexpected answer", an engine error passes unchanged.
std::expected<LocateResult, std::string> locate_request(const App& app, nlohmann::json body);

// Log lines of the answer: its layout and patient read, one line per section, and the count
// of targets for sections the note does not have. No note or chart text reaches them.
void log_locate_result(const std::vector<SendSection>& sections, const LocateResult& answer, std::uint32_t width,
                       std::uint32_t height);

struct StopText {
    std::string title;
    std::string detail;
    bool operator==(const StopText&) const = default;
};
StopText stop_reason_text(const std::vector<std::string>& stops);

// The stop screen over the review window: phase "stop" with both patients, shown where it is.
void show_stop(const App& app, const std::string& title, const std::string& detail, const ScreenPatient& screen,
               const std::optional<Patient>& expected, std::chrono::steady_clock::time_point started);

// The question whether the chart on screen is the visit's patient; the run waits for the answer.
void ask_patient(const App& app, const std::optional<std::string>& note_title, const ScreenPatient& screen);

}  // namespace tavo
