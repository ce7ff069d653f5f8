/*
 * Turns the service's list of flows for one EMR product into what the card offers. A load takes
 * the product key from the settings, reuses the cached list when it was filled for the same key,
 * and otherwise asks the bridge, reads the JSON, drops the flows that fail the checks and caches
 * the rest. Lists and errors both end in apply_outcome, which writes the card's view. The cache in
 * AssistState is shared with the lookups by id; its lock is held to copy or store, not across the
 * request.
 */
#include "assist/flows.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <variant>

#include "assist/assist_requests.h"
#include "assist/assist_window.h"
#include "settings/settings_unicode.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

// The card shows this in place of the reader's own error, which names the flow and the member but
// is dropped in fetch_flows.
constexpr std::string_view unexpected_flows_text = "Unexpected flows";

std::expected<std::string, std::string> string_member(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return std::unexpected(fmt::format("missing `{}`", key));
    if (!it->is_string()) return std::unexpected(fmt::format("`{}` is not a string", key));
    return it->get<std::string>();
}

// An empty array is fine and gives an empty vector, but a single item of another type fails the
// whole member.
std::expected<std::vector<std::string>, std::string> strings_member(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return std::unexpected(fmt::format("missing `{}`", key));
    if (!it->is_array()) return std::unexpected(fmt::format("`{}` is not an array", key));
    std::vector<std::string> out;
    out.reserve(it->size());
    for (const auto& item : *it) {
        if (!item.is_string()) return std::unexpected(fmt::format("`{}` holds a value that is not a string", key));
        out.push_back(item.get<std::string>());
    }
    return out;
}

// The four required members are read before any is moved into the flow, so the first bad one ends
// the read with its own error.
std::expected<Flow, std::string> read_flow(const nlohmann::json& value) {
    if (!value.is_object()) return std::unexpected(std::string("a flow is not an object"));
    Flow flow;
    auto id = string_member(value, "id");
    if (!id) return std::unexpected(id.error());
    auto name = string_member(value, "name");
    if (!name) return std::unexpected(name.error());
    auto fields = strings_member(value, "fields");
    if (!fields) return std::unexpected(fields.error());
    auto placeholders = strings_member(value, "placeholders");
    if (!placeholders) return std::unexpected(placeholders.error());
    flow.id = std::move(*id);
    flow.name = std::move(*name);
    flow.fields = std::move(*fields);
    flow.placeholders = std::move(*placeholders);
    // A missing `selects` leaves the list empty, while `"selects": null` counts as present and
    // fails as not an array.
    if (auto selects = value.find("selects"); selects != value.end()) {
        auto read = read_select_fields(*selects);
        if (!read) return std::unexpected(read.error());
        flow.selects = std::move(*read);
    }
    return flow;
}

// Works on the combined list, so a select that repeats an ordinary placeholder is caught too:
// placeholders ["dob"] plus a select on "dob" fails at the second insert. A flow without
// placeholders passes.
bool placeholders_valid(const Flow& flow) {
    std::unordered_set<std::string> seen;
    for (const std::string& name : flow_placeholders(flow)) {
        if (!is_valid_assist_id(name)) return false;
        if (!seen.insert(name).second) return false;
    }
    return true;
}

struct LoadError {
    std::string text;
};
using LoadOutcome = std::variant<LoadError, std::vector<Flow>>;

// An empty setting becomes "other", so both the request and the cache have a usable key. The text
// is copied while the settings are locked.
std::string product_key(const App& app) {
    std::string key = state<AppState>(app).settings.lock()->emr.emr;
    return key.empty() ? std::string("other") : key;
}

// Errors are returned without touching the cache, so the next load asks again. A list left empty
// by the checks is cached like any other.
LoadOutcome fetch_flows(const App& app, const std::string& key) {
    nlohmann::json body = nlohmann::json::object();
    body["emr"] = json_string(key);
    auto answer = assist_bridge_request(app, "flows", std::move(body), assist_flows_timeout);
    if (!answer) return LoadError{answer.error()};
    auto read = read_flows_answer(*answer);
    if (!read) return LoadError{std::string(unexpected_flows_text)};
    // Reading and checking differ in strictness: one unreadable flow fails the answer, whereas a
    // readable flow that breaks a rule is only left out.
    std::vector<Flow> kept = checked_flows(std::move(*read));
    diag_log(fmt::format("assist: {} flow(s) for {}", kept.size(), key));
    {
        // The inner block releases the lock before the return; the cache gets its own copy because
        // `kept` still goes to the caller.
        auto cache = state<AssistState>(app).flows_cache.lock();
        *cache = FlowsCache{key, kept};
    }
    return kept;
}

// Only the two error cases set the phase and title. On success they stay as they were and just the
// list and the hint change.
void apply_outcome(AssistView& view, const LoadOutcome& outcome) {
    if (const auto* error = std::get_if<LoadError>(&outcome)) {
        view.phase = "error";
        view.title = "Couldn't load EMR Assist";
        view.detail = error->text;
        return;
    }
    const auto& flows = std::get<std::vector<Flow>>(outcome);
    if (flows.empty()) {
        view.phase = "error";
        view.title = "Nothing for this EMR yet";
        view.detail = "EMR Assist has no flows for your EMR yet.";
        return;
    }
    // Cleared first, since the loop appends and a view that already held flows would list them
    // twice.
    view.flows.clear();
    for (const Flow& flow : flows) view.flows.push_back({flow.id, flow.name, flow.fields, flow_placeholders(flow)});
    view.detail = "Open the chart in your EMR first. Then choose what to do.";
}

}  // namespace

// Duplicates are kept on purpose of the check: placeholders_valid finds a repeated name only
// because it is still in this list.
std::vector<std::string> flow_placeholders(const Flow& flow) {
    std::vector<std::string> names = flow.placeholders;
    for (const auto& select : flow.selects) names.push_back(select.placeholder);
    return names;
}

// The limit is in bytes, which equals characters for any text that passes, as only ASCII is
// accepted. The spelled-out ranges keep the result independent of the locale.
bool is_valid_assist_id(std::string_view text) {
    if (text.empty() || text.size() > assist_id_max_chars) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == '-';
    });
}

// The parentheses matter: with braces nlohmann::json may build a one-element array instead of a
// string.
nlohmann::json json_string(std::string_view text) { return nlohmann::json(std::string(text)); }

std::expected<std::vector<SelectField>, std::string> read_select_fields(const nlohmann::json& value) {
    if (!value.is_array()) return std::unexpected(std::string("`selects` is not an array"));
    std::vector<SelectField> out;
    out.reserve(value.size());
    for (const auto& item : value) {
        if (!item.is_object()) return std::unexpected(std::string("a select is not an object"));
        auto placeholder = string_member(item, "placeholder");
        if (!placeholder) return std::unexpected(placeholder.error());
        auto label = string_member(item, "label");
        if (!label) return std::unexpected(label.error());
        out.push_back({std::move(*placeholder), std::move(*label)});
    }
    return out;
}

std::vector<SelectField> clone_select_fields(const std::vector<SelectField>& fields) { return fields; }

std::expected<std::vector<Flow>, std::string> read_flows_answer(const nlohmann::json& answer) {
    if (!answer.is_array()) return std::unexpected(std::string("the flows are not an array"));
    std::vector<Flow> flows;
    flows.reserve(answer.size());
    for (std::size_t i = 0; i < answer.size(); ++i) {
        auto flow = read_flow(answer[i]);
        // Positions count from 1 in the message, so a bad element at index 0 is reported as "flow
        // 1".
        if (!flow) return std::unexpected(fmt::format("flow {}: {}", i + 1, flow.error()));
        flows.push_back(std::move(*flow));
    }
    return flows;
}

// The first acceptable flow with an id wins. An id is noted only after the other checks, so if two
// flows share "a" and the first has a blank name, the second is still kept.
std::vector<Flow> checked_flows(std::vector<Flow> flows) {
    std::vector<Flow> kept;
    std::unordered_set<std::string> ids;
    for (Flow& flow : flows) {
        if (!is_valid_assist_id(flow.id)) continue;
        if (is_blank(flow.name)) continue;
        if (!placeholders_valid(flow)) continue;
        if (ids.contains(flow.id)) continue;
        // Must come before the move below, which may leave flow.id empty.
        ids.insert(flow.id);
        kept.push_back(std::move(flow));
    }
    return kept;
}

// Both answers come from one hold of the lock, so they describe the same state of the cache.
// `loaded` with no flow means the id is unknown, as opposed to a cache not filled yet.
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

void load_assist_flows(const App& app, std::uint64_t opening) {
    // Read once, so the cache comparison and the request use the same product even if the settings
    // change meanwhile.
    const std::string key = product_key(app);
    // The copy lets the lock go before fetch_flows, which takes the same lock again to store its
    // result. An empty cached list still counts as a hit.
    std::optional<std::vector<Flow>> cached;
    {
        auto cache = state<AssistState>(app).flows_cache.lock();
        if (cache->has_value() && (*cache)->emr == key) cached = (*cache)->flows;
    }
    const LoadOutcome outcome = cached ? LoadOutcome(std::move(*cached)) : fetch_flows(app, key);
    // When the opening is no longer current the outcome is dropped and the card is not shown
    // again, though fetched flows stay cached.
    auto written = write_assist_view_if_choosing(app, opening, [&outcome](AssistView& view) { apply_outcome(view, outcome); });
    if (written) show_assist_card(app);
}

// Takes App by value, so the thread does not depend on the starter's object staying alive.
void load_flows_thread(App app, std::uint64_t opening) { load_assist_flows(app, opening); }

}  // namespace tavo
