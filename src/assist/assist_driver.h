#pragma once
// One EMR Assist run or learn pass from start to end: the EMR window and its approval, the
// flow's values and context, whether the account may learn, the patient check, the replay or
// the learn loop, and the end shown on the card. Values and context serve one pass only.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "assist/assist_run.h"
#include "assist/assist_session.h"
#include "assist/learn.h"
#include "assist/patient_check.h"
#include "emr/emr_state.h"
#include "shell/app.h"

namespace tavo::assist {

namespace outcome {
struct Error {  // refused before anything was typed, or a failed service request
    std::string text;
    bool operator==(const Error&) const = default;
};
struct Done {
    std::uint64_t steps = 0;
    bool saved = false;
    bool operator==(const Done&) const = default;
};
struct Stopped {
    bool operator==(const Stopped&) const = default;
};
// During the patient check, the replay or the learn loop; and the patient check's own ends.
using Failed = verdict::Failed;
using PatientStop = verdict::PatientStop;
using NotConfirmed = verdict::NotConfirmed;
}  // namespace outcome

using AssistOutcome = std::variant<outcome::Error, outcome::Done, outcome::Stopped, outcome::Failed,
                                   outcome::PatientStop, outcome::NotConfirmed>;

struct EndView {
    std::string phase;
    std::string title;
    std::string detail;
    bool operator==(const EndView&) const = default;
};

// What a failure text is shown as: the first matching row of the mapping.
std::string failure_detail(std::string_view text);
EndView outcome_view(const std::string& flow_name, const AssistOutcome& outcome);

// Step, total and detail of the card's view change (the rest stays); the card is shown.
void publish_assist_status(const App& app, const AssistStatus& status);

// How a pass reaches the service, the card, the log and the input.
struct DriverPorts {
    std::function<BridgeReply(const nlohmann::json&)> status;  // the "status" request
    std::shared_ptr<PatientChecker> checker;
    std::shared_ptr<RecipeStore> recipes;
    std::shared_ptr<StepModel> model;  // handed to the session only when the account may learn
    std::shared_ptr<StatusSink> status_sink;
    std::shared_ptr<LogSink> log;
    std::function<std::expected<std::shared_ptr<platform::InputPass>, std::string>()> open_input;
    std::function<LearnResult(AssistSession&)> replay;  // a run
    std::function<LearnResult(AssistSession&)> learn;   // a learn pass, its save included
    Sleeper sleep = real_sleep;
};

// The ports on the page engine, the card, the log and the desktop's input.
DriverPorts engine_driver_ports(const App& app);

// Never throws; `running` of AssistState is cleared as its very last act.
void run_assist(const App& app, const AssistRun& run, DriverPorts ports);

}  // namespace tavo::assist
