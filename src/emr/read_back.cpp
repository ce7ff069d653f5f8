#include "emr/read_back.h"

namespace tavo {

std::string normalize_for_match(std::string_view text) { return std::string(text); }

TextMatch text_match(std::string_view box_text, std::string_view pasted_text) {
    (void)box_text, (void)pasted_text;
    return TextMatch::None;
}

ReadBackVerdicts read_back_fields(const App& app, const std::vector<FillTarget>& targets,
                                  const std::vector<FillResult>& results) {
    (void)app, (void)targets, (void)results;
    return {};
}

std::vector<VerifyField> select_for_verify(const std::vector<FillTarget>& targets,
                                           const std::vector<FillResult>& results, const ReadBackVerdicts& verdicts) {
    std::vector<VerifyField> out;
    for (std::size_t i = 0; i < targets.size() && i < results.size(); ++i) {
        if (results[i].outcome || targets[i].keys.empty()) continue;
        if (verdicts.contains(targets[i].keys.front())) continue;
        out.push_back({targets[i], results[i].element});
    }
    return out;
}

}  // namespace tavo
