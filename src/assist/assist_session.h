#pragma once
// One run or learn pass as the replay, the learn loop and the guards see it: the EMR window,
// the flow's values, what was done so far, and the ports through which the pass reaches the
// service, the card and the log, so their logic does not depend on how those are reached.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "assist/assist_state.h"
#include "assist/recipe_types.h"
#include "emr/screenshot.h"
#include "emr/window_rect.h"
#include "platform/input_pass.h"
#include "shell/app.h"

namespace tavo::assist {

// One progress update of the card.
struct AssistStatus {
    std::uint64_t step = 0;
    std::optional<std::uint64_t> total;  // the recipe's number of steps while one is replayed
    std::string detail;
    bool operator==(const AssistStatus&) const = default;
};

// The model's next action and how long the model took, in ms.
struct ModelStep {
    Action action;
    std::uint64_t model_ms = 0;
};

class StepModel {
public:
    virtual ~StepModel() = default;
    virtual std::expected<ModelStep, std::string> next_step(const std::string& emr, const std::string& flow_id,
                                                           const WindowCapture& screenshot,
                                                           const std::vector<Action>& history) = 0;
};

class PatientChecker {
public:
    virtual ~PatientChecker() = default;
    // The service's answer to one check request body.
    virtual std::expected<nlohmann::json, std::string> check(const nlohmann::json& body) = 0;
};

class RecipeStore {
public:
    virtual ~RecipeStore() = default;
    // None when the EMR has no recipe for the flow yet.
    virtual std::expected<std::optional<Recipe>, std::string> load(const std::string& emr,
                                                                   const std::string& flow_id) = 0;
    virtual std::expected<void, std::string> save(const Recipe& recipe) = 0;
};

class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void publish(const AssistStatus& status) = 0;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const std::string& line) = 0;
};

// The pass's fixed waits go through this, so tests can count them instead of waiting.
using Sleeper = std::function<void(std::chrono::milliseconds)>;
void real_sleep(std::chrono::milliseconds wait);

struct AssistSession {
    std::optional<std::uint64_t> fingerprint;  // of the EMR window's title; none without a title
    std::string emr;                           // the EMR product key, "other" when unset
    std::vector<Action> history;               // sent to the model with each step request
    std::vector<RecipeStep> recorded;          // performed in this pass
    std::vector<std::string> clicked;          // names of the controls clicked
    std::shared_ptr<std::atomic<bool>> stop_flag = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<RecipeStore> recipe_store;
    Flow flow;
    FlowValues values;  // normalised placeholder name -> value
    std::shared_ptr<StatusSink> status_sink;
    std::shared_ptr<LogSink> log_sink;
    std::shared_ptr<StepModel> step_model;  // only when the account may learn
    WindowRect window_rect;                 // refreshed by every guard
    platform::WindowId window = 0;
    std::uint32_t pid = 0;
    std::uint32_t screenshot_width = 1;
    std::uint32_t screenshot_height = 1;
    std::uint64_t action_count = 0;
    std::uint64_t refusal_count = 0;
    // The pass's own reach: the desktop for window checks and controls, its input, its waits.
    App app;
    std::shared_ptr<platform::InputPass> input;
    Sleeper sleep = real_sleep;

    void log(const std::string& line) const;
};

// Publishes {step: action count + 1, no total, detail: text}.
void session_status(const AssistSession& session, const std::string& text);

// The ports as the program implements them: the card's status and the diagnostic log.
std::shared_ptr<StatusSink> assist_status_sink(const App& app);
std::shared_ptr<LogSink> diag_log_sink();

}  // namespace tavo::assist
