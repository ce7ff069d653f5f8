#pragma once
// Events to the pages: the listeners a document registered through the event commands,
// and the events that pages send to each other. A page's listeners live as long as its
// document; native code never handles an event that a page sends.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavo {

// Event names: letters, digits, "-", "/", ":" and "_".
bool valid_event_name(std::string_view name);

// An event a page sent: to the listeners of one window, or of every window.
struct PageEvent {
    std::optional<std::string> target_label;
    std::string event;
    std::string payload;  // JSON text
};

class PageListeners {
public:
    // The arguments of the listen command {event, target, handler} → the listener's id.
    std::expected<std::uint64_t, std::string> listen(const nlohmann::json& args);
    // The arguments of the unlisten command {event, eventId}.
    std::expected<void, std::string> unlisten(const nlohmann::json& args);
    // A new document starts without listeners.
    void clear() { listeners_.clear(); }

    // The messages that hand `event` with `payload_json` to each listener of this page:
    // {"handler": H, "event": {"event": name, "id": listener id, "payload": value}}.
    std::vector<std::string> deliveries(std::string_view event, std::string_view payload_json) const;

private:
    struct Listener {
        std::string event;
        std::uint64_t handler = 0;
    };
    std::map<std::uint64_t, Listener> listeners_;
    std::uint64_t next_id_ = 1;
};

// The arguments of the emit command {event, payload?}, or of emit_to {target, event,
// payload?} where target is a window label or {kind, label}.
std::expected<PageEvent, std::string> read_page_event(const nlohmann::json& args, std::string_view command,
                                                      bool with_target);

}  // namespace tavo
