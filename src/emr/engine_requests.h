#pragma once
// Requests to the page engine in the main window and their answers by id. A worker thread
// files a reply slot under a fresh id, has the engine's hook run the request, and waits until
// the engine answers through an app command or the deadline passes. Send to EMR and EMR
// Assist share this envelope, each with its own hook, slots and counter.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "emr/emr_state.h"
#include "shell/app.h"

namespace tavo {

inline constexpr std::string_view no_main_window_text = "Open TAVO and sign in first";
inline constexpr std::string_view no_engine_answer_text = "TAVO did not answer";
inline constexpr std::string_view request_failed_text = "request failed";

// Deadlines of the Send to EMR request types, in seconds.
inline constexpr std::uint64_t visit_request_timeout = 8;
inline constexpr std::uint64_t locate_request_timeout = 60;
inline constexpr std::uint64_t verify_request_timeout = 60;

// One hook of the engine with the reply slots and id counter of its state record.
struct EngineChannel {
    std::string_view hook;  // the property of `window`: "__tavoEmr", "__tavoAssist"
    PendingReplies& replies;
    std::atomic<std::uint64_t>& next_id;
};

// JSON as this side writes it: compact, keys in ascending byte order, and text that is not
// UTF-8 (window titles and field texts of other applications) replaced rather than thrown on.
std::string compact_json(const nlohmann::json& value);

// "window.{hook}?window.{hook}.command({type, id, body}):0"; without the hook it does nothing.
std::string engine_request_script(std::string_view hook, std::string_view type, std::uint64_t id,
                                  const nlohmann::json& body);

// Sends one request and waits up to `timeout_seconds` for its answer: the engine's result or
// its error text. Blocks the calling worker thread; never call it on the main thread.
BridgeReply engine_bridge_request(const App& app, EngineChannel channel, std::string_view type, nlohmann::json body,
                                  std::uint64_t timeout_seconds);

// Hands the answer {id, ok, result | error} of an app command to the thread waiting under its
// id. Only `main` is heard; an unusable id, or one nobody waits for, changes nothing.
void deliver_engine_answer(EngineChannel channel, std::string_view label, const nlohmann::json& event);

// The answer an event carries: `result` (null when absent) when `ok` is true, else `error`
// when it is text (an empty one stays empty), else "request failed".
BridgeReply read_engine_answer(const nlohmann::json& event);

// A Send to EMR request through `window.__tavoEmr`, with the slots and counter of EmrState.
BridgeReply emr_bridge_request(const App& app, std::string_view type, nlohmann::json body,
                               std::uint64_t timeout_seconds);

EngineChannel emr_engine_channel(const App& app);

}  // namespace tavo
