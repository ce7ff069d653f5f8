#include "pages/page_events.h"

#include <algorithm>

#include "pages/command_args.h"
#include "pages/permission_table.h"

namespace tavo {
namespace {

using nlohmann::json;

// The value of a required key: missing → the framework's text.
std::expected<const json*, std::string> required(const json& args, std::string_view command, std::string_view key) {
    auto it = args.find(key);
    if (it == args.end()) return std::unexpected(missing_key_text(command, key));
    return &*it;
}

std::expected<std::string, std::string> event_name(const json& args, std::string_view command) {
    auto value = required(args, command, "event");
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_string()) return std::unexpected(invalid_args_text(command, "event", "expected a string"));
    std::string name = (*value)->get<std::string>();
    if (!valid_event_name(name))
        return std::unexpected(invalid_args_text(command, "event", "event names hold only letters, digits, - / : _"));
    return name;
}

std::expected<std::uint64_t, std::string> whole_number(const json& args, std::string_view command,
                                                       std::string_view key) {
    auto value = required(args, command, key);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_number_unsigned()) return std::unexpected(invalid_args_text(command, key, "expected a whole number"));
    return (*value)->get<std::uint64_t>();
}

}  // namespace

bool valid_event_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '/' ||
               c == ':' || c == '_';
    });
}

std::expected<std::uint64_t, std::string> PageListeners::listen(const json& args) {
    auto name = event_name(args, event_listen);
    if (!name) return std::unexpected(name.error());
    auto handler = whole_number(args, event_listen, "handler");
    if (!handler) return std::unexpected(handler.error());
    // Which windows' events a listener hears is decided when they are sent; the target is
    // read only to refuse a malformed one.
    if (auto target = args.find("target"); target != args.end() && !target->is_object() && !target->is_string())
        return std::unexpected(invalid_args_text(event_listen, "target", "expected an object"));
    std::uint64_t id = next_id_++;
    listeners_[id] = {std::move(*name), *handler};
    return id;
}

std::expected<void, std::string> PageListeners::unlisten(const json& args) {
    auto name = event_name(args, event_unlisten);
    if (!name) return std::unexpected(name.error());
    auto id = whole_number(args, event_unlisten, "eventId");
    if (!id) return std::unexpected(id.error());
    auto it = listeners_.find(*id);
    if (it != listeners_.end() && it->second.event == *name) listeners_.erase(it);
    return {};
}

std::vector<std::string> PageListeners::deliveries(std::string_view event, std::string_view payload_json) const {
    std::vector<std::string> messages;
    if (!json::accept(payload_json)) return messages;
    for (const auto& [id, listener] : listeners_) {
        if (listener.event != event) continue;
        // The payload is valid JSON text and is spliced in as it stands.
        messages.push_back("{\"handler\":" + std::to_string(listener.handler) + ",\"event\":{\"event\":" +
                           json(listener.event).dump(-1, ' ', false, json::error_handler_t::replace) + ",\"id\":" + std::to_string(id) +
                           ",\"payload\":" + std::string(payload_json) + "}}");
    }
    return messages;
}

std::expected<PageEvent, std::string> read_page_event(const json& args, std::string_view command, bool with_target) {
    PageEvent result;
    auto name = event_name(args, command);
    if (!name) return std::unexpected(name.error());
    result.event = std::move(*name);
    auto payload = args.find("payload");
    result.payload = payload == args.end() ? "null" : payload->dump(-1, ' ', false, json::error_handler_t::replace);
    if (with_target) {
        auto target = required(args, command, "target");
        if (!target) return std::unexpected(target.error());
        const json& value = **target;
        if (value.is_string()) {
            result.target_label = value.get<std::string>();
        } else if (value.is_object() && value.contains("label") && value["label"].is_string()) {
            result.target_label = value["label"].get<std::string>();
        } else {
            return std::unexpected(invalid_args_text(command, "target", "expected a window label"));
        }
    }
    return result;
}

}  // namespace tavo
