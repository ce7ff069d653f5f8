/*
 * Asks the service for the model's next action: builds the request from the screenshot and the
 * history, sends it over the bridge and reads the answer into a ModelStep. The class only adds its
 * App and hands the call to `request_next_step`. A failed request keeps its own text, while an
 * unreadable action gives one fixed text.
 */
#include "assist/step_model.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>

#include "assist/assist_actions.h"
#include "assist/assist_requests.h"
#include "emr/base64_text.h"
#include "emr/locate.h"
#include "shell/diag_log.h"

namespace tavo::assist {
namespace {

class EngineStepModel final : public StepModel {
public:
    explicit EngineStepModel(App app) : app_(app) {}
    std::expected<ModelStep, std::string> next_step(const std::string& emr, const std::string& flow_id,
                                                    const WindowCapture& screenshot,
                                                    const std::vector<Action>& history) override {
        return request_next_step(app_, {emr, flow_id, screenshot, history});
    }

private:
    App app_;
};

// The time never fails a step: a missing, negative or non-integer `modelMs` counts as 0. A value
// written as 12.0 is a float to the JSON library and gives 0 as well.
std::uint64_t model_ms(const nlohmann::json& answer) {
    if (!answer.is_object()) return 0;
    auto found = answer.find("modelMs");
    if (found == answer.end()) return 0;
    if (found->is_number_unsigned()) return found->get<std::uint64_t>();
    if (found->is_number_integer() && found->get<std::int64_t>() >= 0) return found->get<std::uint64_t>();
    return 0;
}

}  // namespace

nlohmann::json step_request_body(const StepRequest& request) {
    const double scale = request.screenshot.scale;
    return {{"emr", request.emr},
            {"flow", request.flow_id},
            {"screenshot",
             {{"png", base64_text(request.screenshot.png)},
              {"width", request.screenshot.width},
              {"height", request.screenshot.height},
              {"scale", std::isfinite(scale) ? nlohmann::json(scale) : nlohmann::json()}}},
            {"history", actions_json(request.history)}};
}

std::expected<ModelStep, std::string> read_step_answer(const nlohmann::json& answer) {
    // Stays null when the answer is no object or has no `action`, which leaves the verdict on
    // those cases to `read_action`.
    nlohmann::json action;
    if (answer.is_object())
        if (auto found = answer.find("action"); found != answer.end()) action = *found;
    auto read = read_action(action);
    if (!read) return std::unexpected(std::string(unexpected_answer_text));
    return ModelStep{std::move(*read), model_ms(answer)};
}

std::expected<ModelStep, std::string> request_next_step(const App& app, const StepRequest& request) {
    auto answer = assist_bridge_request(app, "step", step_request_body(request), assist_step_timeout);
    if (!answer) return std::unexpected(answer.error());
    auto step = read_step_answer(*answer);
    if (step) diag_log(fmt::format("assist: step {} in {} ms", action_kind(step->action), step->model_ms));
    return step;
}

std::shared_ptr<StepModel> engine_step_model(const App& app) { return std::make_shared<EngineStepModel>(app); }

}  // namespace tavo::assist
