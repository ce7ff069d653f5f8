#include "emr/engine_requests.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "dictation/engine_page.h"
#include "platform/framework.h"

namespace tavo {
namespace {

constexpr std::string_view main_label = "main";

// The id of an answer: only a non-negative integer counts.
std::optional<std::uint64_t> answer_id(const nlohmann::json& event) {
    if (!event.is_object()) return std::nullopt;
    auto it = event.find("id");
    if (it == event.end()) return std::nullopt;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(it->get<std::int64_t>());
    return std::nullopt;
}

}  // namespace

std::string compact_json(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string engine_request_script(std::string_view hook, std::string_view type, std::uint64_t id,
                                  const nlohmann::json& body) {
    nlohmann::json request = nlohmann::json::object();
    request["body"] = body;
    request["id"] = id;
    request["type"] = std::string(type);
    return fmt::format("window.{0}?window.{0}.command({1}):0", hook, compact_json(request));
}

BridgeReply read_engine_answer(const nlohmann::json& event) {
    auto ok = event.find("ok");
    if (ok != event.end() && ok->is_boolean() && ok->get<bool>()) {
        auto result = event.find("result");
        return result == event.end() ? nlohmann::json(nullptr) : *result;
    }
    auto error = event.find("error");
    if (error != event.end() && error->is_string()) return std::unexpected(error->get<std::string>());
    return std::unexpected(std::string(request_failed_text));
}

BridgeReply engine_bridge_request(const App& app, EngineChannel channel, std::string_view type, nlohmann::json body,
                                  std::uint64_t timeout_seconds) {
    // Only the web application's document gets requests: `main` can show other sites, and any
    // page can define the hook.
    if (!engine_page_shown(app)) return std::unexpected(std::string(no_main_window_text));
    const std::uint64_t id = channel.next_id.fetch_add(1);
    // Filed before the script runs, so an answer can never arrive ahead of its slot. The
    // waiter removes the slot on every way out of this function.
    auto waiter = channel.replies.file(id);
    std::string script = engine_request_script(channel.hook, type, id, body);
    body = nullptr;  // the body can be a large screenshot: not kept through the wait
    if (!eval_in_engine_page(app, script)) return std::unexpected(std::string(no_main_window_text));
    script.clear();
    script.shrink_to_fit();
    // A deadline too far to represent waits without one.
    auto answer = waiter.wait_for(std::chrono::duration<double>(static_cast<double>(timeout_seconds)));
    if (!answer) return std::unexpected(std::string(no_engine_answer_text));
    return std::move(*answer);
}

void deliver_engine_answer(EngineChannel channel, std::string_view label, const nlohmann::json& event) {
    if (label != main_label) return;
    auto id = answer_id(event);
    if (!id) return;
    // A late answer finds no slot, or a waiter that gave up: it is dropped.
    (void)channel.replies.deliver(*id, read_engine_answer(event));
}

EngineChannel emr_engine_channel(const App& app) {
    auto& emr = state<EmrState>(app);
    return EngineChannel{"__tavoEmr", emr.pending_replies, emr.next_request_id};
}

BridgeReply emr_bridge_request(const App& app, std::string_view type, nlohmann::json body,
                               std::uint64_t timeout_seconds) {
    return engine_bridge_request(app, emr_engine_channel(app), type, std::move(body), timeout_seconds);
}

}  // namespace tavo
