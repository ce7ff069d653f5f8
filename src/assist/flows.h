#pragma once
// The flows of the clinician's EMR product: reading and checking the service's answer, the
// cache per product, and the loader that fills the card's pick list.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "assist/assist_state.h"
#include "shell/app.h"

namespace tavo {

inline constexpr std::size_t assist_id_max_chars = 60;

// A flow's placeholder names: its own placeholders, then the placeholder of each select.
std::vector<std::string> flow_placeholders(const Flow& flow);

// 1 to 60 characters, each an ASCII letter or digit, "_", "." or "-".
bool is_valid_assist_id(std::string_view text);

// A JSON string holding a copy of the text.
nlohmann::json json_string(std::string_view text);

// An array of objects {placeholder, label}, both strings; other keys ignored.
std::expected<std::vector<SelectField>, std::string> read_select_fields(const nlohmann::json& value);
std::vector<SelectField> clone_select_fields(const std::vector<SelectField>& fields);

// The service's flows answer: an array of objects {id, name, fields, placeholders, selects?}
// with exactly those JSON types; one element that cannot be read spoils the whole answer.
std::expected<std::vector<Flow>, std::string> read_flows_answer(const nlohmann::json& answer);

// The flows that may be offered, in the order received: a valid id not met before, a name
// that is not blank, and placeholder names that are valid and distinct.
std::vector<Flow> checked_flows(std::vector<Flow> flows);

// One look at the cache: whether it has been loaded, and a copy of the flow whose id equals
// the given one byte for byte.
struct CachedFlowLookup {
    bool loaded = false;
    std::optional<Flow> flow;
};
CachedFlowLookup look_up_cached_flow(const App& app, std::string_view flow_id);

// A copy of the cached flow; none when the cache is not loaded or holds no such flow.
std::optional<Flow> find_cached_flow(const App& app, std::string_view flow_id);

// Loads or reuses the flows of the EMR product in the settings and puts the outcome into the
// card's view, as long as `opening` is still the newest opening and the card is choosing.
// Blocks on the page engine: never on the main thread.
void load_assist_flows(const App& app, std::uint64_t opening);

// The loader thread's body.
void load_flows_thread(App app, std::uint64_t opening);

}  // namespace tavo
