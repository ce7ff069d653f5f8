#pragma once
// The patient check of a pass: before anything is typed the service reads the patient on the
// EMR window's screenshot and compares it with the visit's; the clinician is asked when the
// visit has none yet, and the chart must not change while the service looks at it.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "assist/assist_session.h"
#include "emr/locate.h"
#include "emr/patient.h"
#include "emr/screenshot.h"
#include "shell/app.h"

namespace tavo::assist {

// The service's answer. `decision` is "proceed", "confirm" or "stop"; anything else is unreadable.
struct PatientCheck {
    std::string decision;
    std::vector<std::string> stops;
    ScreenPatient patient;
    bool operator==(const PatientCheck&) const = default;
};

// "Unexpected answer" without a text decision or with a member of the wrong type.
std::expected<PatientCheck, std::string> read_patient_check(const nlohmann::json& answer);

// "patientCheck" (60 s); a failed request's text unchanged.
std::expected<PatientCheck, std::string> request_patient_check(const App& app, const nlohmann::json& body);
std::shared_ptr<PatientChecker> engine_patient_checker(const App& app);

// {image, mediaType, width, height, expectedPatient, emr}; an unknown EMR product is "other".
nlohmann::json patient_check_body(const WindowCapture& capture, const std::optional<Patient>& expected,
                                  const std::string& emr);

// Send to EMR's stop texts for the code, "Nothing was typed." for "Nothing was pasted.".
StopText patient_stop_message(const std::vector<std::string>& stops);

namespace verdict {
struct Proceed {
    std::optional<Patient> confirmed;  // the chart's patient the clinician confirmed
    bool operator==(const Proceed&) const = default;
};
struct PatientStop {
    std::string title;
    std::string detail;
    bool operator==(const PatientStop&) const = default;
};
struct NotConfirmed {
    bool operator==(const NotConfirmed&) const = default;
};
struct Failed {
    std::string text;
    bool operator==(const Failed&) const = default;
};
// Only from the decision table: the clinician is to be asked.
struct Ask {
    bool operator==(const Ask&) const = default;
};
}  // namespace verdict

using PatientVerdict =
    std::variant<verdict::Proceed, verdict::PatientStop, verdict::NotConfirmed, verdict::Failed>;

// The decision table; Ask where the clinician decides.
std::variant<verdict::Proceed, verdict::PatientStop, verdict::Ask> patient_verdict(const PatientCheck& check,
                                                                                  bool expected);

struct PatientCheckContext {
    App app;
    std::shared_ptr<PatientChecker> checker;
    std::string emr;
};

// Shows the expected patient, asks the service, shows the patient it read.
std::expected<PatientCheck, std::string> check_patient(const PatientCheckContext& context,
                                                       const WindowCapture& capture,
                                                       const std::optional<Patient>& expected);

// The clinician's yes on the card, within 120 s; the working view again on yes.
bool ask_patient_confirmation(const App& app);

// The whole check of one pass on the EMR window; on Proceed `fingerprint` is the title's
// fingerprint taken before it, which the guards compare from then on.
PatientVerdict run_patient_check(const PatientCheckContext& context, platform::WindowId window,
                                 const std::optional<Patient>& expected, StatusSink& status, LogSink& log,
                                 std::optional<std::uint64_t>& fingerprint);

}  // namespace tavo::assist
