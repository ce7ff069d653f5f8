#pragma once
// One web view's end of the command channel: what its page's channel script sends, judged
// by the window it came from and by the document that sent it, checked against the
// permission table before any handler runs.
//
// Messages (JSON text) from the page side:
//   {"kind":"hello","token":T,"href":A}   a new document announces its token and address
//   {"kind":"call","token":T,"href":A,"command":C,"args":{…}}
// Replies: {"ok":true,"value":V} or {"ok":false,"error":"text"}.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pages/document_gate.h"
#include "pages/page_events.h"
#include "pages/permission_table.h"
#include "platform/framework.h"

namespace tavo {

// Room for the largest legal call, a note of 200,000 characters with 2,000,000 bytes of
// HTML, even with every character escaped as "\uXXXX", plus the document's address.
inline constexpr std::size_t max_page_message_bytes = 16 * 1024 * 1024;

struct ChannelOutcome {
    std::string reply;
    std::optional<PageEvent> event;  // an event the page sent, for the framework to hand on
};

class RateLimitedLog;

class PageChannel {
public:
    // `malformed_log` limits the lines about malformed messages; by default one limiter is
    // shared by every window.
    PageChannel(std::string label, const PermissionTable& table, std::shared_ptr<RateLimitedLog> malformed_log = {});

    const std::string& label() const { return label_; }
    DocumentGate& gate() { return gate_; }
    const DocumentGate& gate() const { return gate_; }

    // Handles one message; app commands go to `handler` (none: "Command {} not found").
    ChannelOutcome handle(std::string_view message, const platform::CommandHandler& handler);

    // The messages that hand an event to this page's listeners.
    std::vector<std::string> deliveries(std::string_view event, std::string_view payload_json) const {
        return listeners_.deliveries(event, payload_json);
    }

private:
    ChannelOutcome malformed(std::string_view reason);

    std::string label_;
    const PermissionTable* table_;
    DocumentGate gate_;
    PageListeners listeners_;
    std::shared_ptr<RateLimitedLog> malformed_log_;
};

// Lets one line through per interval, so a page cannot flood the log.
class RateLimitedLog {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    explicit RateLimitedLog(std::chrono::milliseconds interval, Clock clock = std::chrono::steady_clock::now);
    // Whether a line may be written now (and counts it as written).
    bool allow();

private:
    std::mutex mutex_;
    std::chrono::milliseconds interval_;
    Clock clock_;
    std::optional<std::chrono::steady_clock::time_point> last_;
};

std::string reply_ok(std::string_view value_json);
std::string reply_error(std::string_view text);

}  // namespace tavo
