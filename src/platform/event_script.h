#pragma once
// Until the page channel carries events, a native event reaches a page as a DOM CustomEvent
// dispatched on window, named after the event, with the payload as its detail.
#include <optional>
#include <string>

namespace platform {

// The script that dispatches `event` with the JSON value of `payload_json`; none when the
// payload is not JSON. Both are re-serialised by the JSON library with every non-ASCII
// character escaped, so in the script they can only be literals, whatever they hold.
std::optional<std::string> page_event_script(const std::string& event, const std::string& payload_json);

}  // namespace platform
