#pragma once
// The model's next action: the step request through the page engine, and the `StepModel`
// port on it.
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assist/assist_session.h"
#include "emr/screenshot.h"
#include "shell/app.h"

namespace tavo::assist {

struct StepRequest {
    std::string emr;
    std::string flow_id;
    WindowCapture screenshot;
    std::vector<Action> history;  // oldest first
};

// {emr, flow, screenshot: {png (Base64), width, height, scale (null when not finite)}, history}.
nlohmann::json step_request_body(const StepRequest& request);

// The answer's action (a missing one reads as null) and its `modelMs` when that is a
// non-negative integer, else 0; "Unexpected answer" when the action does not read.
std::expected<ModelStep, std::string> read_step_answer(const nlohmann::json& answer);

// Sends "step" (90 s) and logs "assist: step {} in {} ms". A failed request's text is returned
// unchanged. Blocks its worker thread.
std::expected<ModelStep, std::string> request_next_step(const App& app, const StepRequest& request);

std::shared_ptr<StepModel> engine_step_model(const App& app);

}  // namespace tavo::assist
