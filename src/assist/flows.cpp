#include "assist/flows.h"

namespace tavo {

std::vector<std::string> flow_placeholders(const Flow& flow) {
    std::vector<std::string> names = flow.placeholders;
    for (const auto& select : flow.selects) names.push_back(select.placeholder);
    return names;
}

CachedFlowLookup look_up_cached_flow(const App& app, std::string_view flow_id) {
    auto cache = state<AssistState>(app).flows_cache.lock();
    CachedFlowLookup result;
    if (!cache->has_value()) return result;
    result.loaded = true;
    for (const auto& flow : (*cache)->flows) {
        if (flow.id == flow_id) {
            result.flow = flow;
            break;
        }
    }
    return result;
}

std::optional<Flow> find_cached_flow(const App& app, std::string_view flow_id) {
    return look_up_cached_flow(app, flow_id).flow;
}

}  // namespace tavo
