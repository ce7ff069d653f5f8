#include "platform/event_script.h"

#include <nlohmann/json.hpp>

namespace platform {
namespace {

using nlohmann::json;

std::string literal(const json& value) { return value.dump(-1, ' ', true, json::error_handler_t::replace); }

}  // namespace

std::optional<std::string> page_event_script(const std::string& event, const std::string& payload_json) {
    json payload = json::parse(payload_json, nullptr, false);
    if (payload.is_discarded()) return std::nullopt;
    return "window.dispatchEvent(new CustomEvent(" + literal(json(event)) + ", {detail: " + literal(payload) + "}));";
}

}  // namespace platform
