#include "pages/page_channel.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>


#include "pages/page_address.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

using nlohmann::json;

std::string json_text(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::shared_ptr<RateLimitedLog> shared_malformed_log() {
    static auto log = std::make_shared<RateLimitedLog>(std::chrono::seconds(1));
    return log;
}

const std::string* string_member(const json& object, std::string_view key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

std::string reply_ok(std::string_view value_json) { return "{\"ok\":true,\"value\":" + std::string(value_json) + "}"; }

std::string reply_error(std::string_view text) {
    return "{\"ok\":false,\"error\":" + json_text(json(std::string(text))) + "}";
}

RateLimitedLog::RateLimitedLog(std::chrono::milliseconds interval, Clock clock)
    : interval_(interval), clock_(std::move(clock)) {}

bool RateLimitedLog::allow() {
    std::lock_guard lock(mutex_);
    auto now = clock_();
    if (last_ && now - *last_ < interval_) return false;
    last_ = now;
    return true;
}

PageChannel::PageChannel(std::string label, const PermissionTable& table, std::shared_ptr<RateLimitedLog> malformed_log)
    : label_(std::move(label)),
      table_(&table),
      malformed_log_(malformed_log ? std::move(malformed_log) : shared_malformed_log()) {}

ChannelOutcome PageChannel::malformed(std::string_view reason) {
    // A page that floods the channel costs one line a second.
    if (malformed_log_->allow()) diag_log(fmt::format("ui: refused a malformed call from `{}`: {}", label_, reason));
    return {reply_error("malformed call: " + std::string(reason)), std::nullopt};
}

ChannelOutcome PageChannel::handle(std::string_view message, const platform::CommandHandler& handler) {
    if (message.size() > max_page_message_bytes) return malformed("the call is too large");
    json envelope = json::parse(message, nullptr, false);
    if (envelope.is_discarded()) return malformed("not JSON");
    if (!envelope.is_object()) return malformed("not an object");
    const std::string* kind = string_member(envelope, "kind");
    const std::string* token = string_member(envelope, "token");
    const std::string* href = string_member(envelope, "href");
    if (!kind) return malformed("no message kind");
    if (!token || !href) return malformed("no document stamp");

    if (*kind == "hello") {
        if (!gate_.document_created(*token, *href)) return malformed("an unusable document stamp");
        listeners_.clear();
        return {reply_ok("null"), std::nullopt};
    }
    if (*kind != "call") return malformed("an unknown message kind");

    const std::string* command = string_member(envelope, "command");
    if (!command || command->empty()) return malformed("no command name");
    json args = json::object();
    if (auto it = envelope.find("args"); it != envelope.end()) {
        if (!it->is_object()) return malformed("the arguments are not an object");
        args = std::move(*it);
    }

    if (auto admitted = gate_.admit(*token, *href); !admitted) return {reply_error(admitted.error()), std::nullopt};
    // Refusals by the table are the page's answer and nothing else: they are not logged.
    if (auto allowed = check_permission(*table_, *command, {label_, *href}); !allowed)
        return {reply_error(allowed.error()), std::nullopt};

    if (*command == event_listen) {
        auto id = listeners_.listen(args);
        return {id ? reply_ok(std::to_string(*id)) : reply_error(id.error()), std::nullopt};
    }
    if (*command == event_unlisten) {
        auto done = listeners_.unlisten(args);
        return {done ? reply_ok("null") : reply_error(done.error()), std::nullopt};
    }
    if (*command == event_emit || *command == event_emit_to) {
        auto event = read_page_event(args, *command, *command == event_emit_to);
        if (!event) return {reply_error(event.error()), std::nullopt};
        return {reply_ok("null"), std::move(*event)};
    }

    if (!handler) return {reply_error("Command " + *command + " not found"), std::nullopt};
    auto address = parse_address(*href);
    platform::CommandCall call{label_, address ? origin_of(*address) : std::string(), *href, *command, json_text(args)};
    platform::CommandReply answer = handler(call);
    if (!answer.ok) return {reply_error(answer.error), std::nullopt};
    if (!json::accept(answer.value)) {
        diag_log(fmt::format("ui: the reply of {} is not JSON", *command));
        return {reply_error("Command " + *command + " gave no readable reply"), std::nullopt};
    }
    return {reply_ok(answer.value), std::nullopt};
}

}  // namespace tavo
