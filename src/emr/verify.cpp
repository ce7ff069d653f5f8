#include "emr/verify.h"

#include "emr/locate.h"

namespace tavo {

nlohmann::json verify_checks_json(const std::vector<VerifyField>& fields) {
    (void)fields;
    return nlohmann::json::array();
}

std::optional<std::string> scroll_long_box(const App& app, const EmrWindow& window, std::uint32_t shot_width,
                                           std::uint32_t shot_height, const std::vector<VerifyField>& fields) {
    (void)app, (void)window, (void)shot_width, (void)shot_height, (void)fields;
    return std::nullopt;
}

std::expected<std::vector<VerifyItem>, std::string> read_verify_result(const nlohmann::json& answer) {
    (void)answer;
    return std::unexpected(std::string(unexpected_answer_text));
}

std::expected<std::vector<VerifyItem>, std::string> verify_request(const App& app, nlohmann::json body) {
    (void)app, (void)body;
    return std::unexpected(std::string(unexpected_answer_text));
}

ScreenVerdict screenshot_verdict(const VerifyItem& item) {
    if (item.landed) return ScreenVerdict::Landed;
    if (item.partlyVisible) return ScreenVerdict::PartlyVisible;
    if (item.partial) return ScreenVerdict::CutOff;
    return ScreenVerdict::NotSeen;
}

ScreenshotVerdicts screenshot_verdicts(const std::vector<VerifyItem>& items) {
    ScreenshotVerdicts out;
    for (const auto& item : items) out[item.key] = screenshot_verdict(item);
    return out;
}

}  // namespace tavo
