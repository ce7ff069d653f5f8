// EMR Assist's page-engine requests through the real framework, app command handler, request
// envelope and engine bundle: a `main` window on a web-app page with the engine installed as
// the program installs it, and requests sent from worker threads as the loader and the driver
// send them. One command per line on standard input, one JSON line per answer on standard
// output:
//
//   (at start)                    {"ready": true} once the page has the Assist hook
//   request {type, body, timeout} {"id": n, "ok": true, "result": …} or {"id": n, "ok": false, "error": …}
//   step-bench {bytes, runs}      {"ms": [...]} a "step" request with a PNG of `bytes` bytes, timed
//                                 from the call to its answer, `runs` times in a row
//   step-body {bytes}             {"body": …} the body that step-bench sends
//   quit
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "assist/assist_requests.h"
#include "assist/assist_state.h"
#include "engine_page_probe.h"

namespace {

using nlohmann::json;

json reply_json(std::uint64_t id, const tavo::BridgeReply& reply) {
    if (reply) return {{"id", id}, {"ok", true}, {"result", *reply}};
    return {{"id", id}, {"ok", false}, {"error", reply.error()}};
}

json step_body(std::size_t png_size) {
    return {{"emr", "other"},
            {"flow", "visit-basics"},
            {"screenshot", {{"png", probe::base64(probe::picture_bytes("\x89PNG\r\n\x1a\n", png_size))}, {"width", 1600}, {"height", 1000}, {"scale", 1}}},
            {"history", json::array()}};
}

json run(const tavo::App& app, const std::string& line) {
    const auto space = line.find(' ');
    const std::string command = line.substr(0, space);
    const json args = space == std::string::npos ? json::object() : json::parse(line.substr(space + 1));
    auto& assist = tavo::state<tavo::AssistState>(app);
    if (command == "request") {
        const std::uint64_t id = assist.next_request_id.load();
        auto reply = tavo::assist_bridge_request(app, args.at("type").get<std::string>(), args.value("body", json()),
                                                 args.value("timeout", std::uint64_t{20}));
        return reply_json(id, reply);
    }
    if (command == "step-bench") {
        const json body = step_body(args.at("bytes").get<std::size_t>());
        return probe::timed_requests(args.value("runs", 1), [&] {
            return tavo::assist_bridge_request(app, "step", body, tavo::assist_step_timeout);
        });
    }
    if (command == "step-body") return {{"body", step_body(args.at("bytes").get<std::size_t>())}};
    return {{"error", "unknown command " + command}};
}

}  // namespace

int main(int argc, char** argv) {
    return probe::run_engine_page_probe(
        argc, argv,
        {"assist-probe",
         // The hook answers once the page has loaded with the engine: "status" until it does.
         [](const tavo::App& app) { return tavo::assist_bridge_request(app, "status", nullptr, 1).has_value(); },
         run});
}
