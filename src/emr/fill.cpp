#include "emr/fill.h"

namespace tavo {

std::vector<FillResult> fill_targets(const App& app, const EmrWindow& window, std::uint32_t shot_width,
                                     std::uint32_t shot_height, const std::vector<FillTarget>& targets) {
    (void)app, (void)window, (void)shot_width, (void)shot_height;
    std::vector<FillResult> results;
    for (const auto& target : targets)
        results.push_back({target.keys, std::string("Filling is not available in this build"), nullptr});
    return results;
}

}  // namespace tavo
