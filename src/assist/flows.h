#pragma once
// Looking flows up in the cache of the flows last loaded from the service.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assist/assist_state.h"
#include "shell/app.h"

namespace tavo {

// A flow's placeholder names: its own placeholders, then the placeholder of each select.
std::vector<std::string> flow_placeholders(const Flow& flow);

// One look at the cache: whether it has been loaded, and a copy of the flow whose id equals
// the given one byte for byte.
struct CachedFlowLookup {
    bool loaded = false;
    std::optional<Flow> flow;
};
CachedFlowLookup look_up_cached_flow(const App& app, std::string_view flow_id);

// A copy of the cached flow; none when the cache is not loaded or holds no such flow.
std::optional<Flow> find_cached_flow(const App& app, std::string_view flow_id);

}  // namespace tavo
