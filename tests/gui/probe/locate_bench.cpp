// Send to EMR's locate request through the real framework, app command handler, request
// envelope and engine bundle, for bench/locate_envelope.mjs: a `main` window on a web-app page
// with the engine installed as the program installs it, and locate requests sent from a worker
// thread as the run sends them. One command per line on standard input, one JSON line per
// answer on standard output:
//
//   (at start)                    {"ready": true} once the page has the Send to EMR hook
//   locate-bench {bytes, runs}    {"ms": [...]} a "locate" request with a JPEG of `bytes` bytes,
//                                 timed from the call to its answer, `runs` times in a row
//   quit
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "emr/engine_requests.h"
#include "engine_page_probe.h"

namespace {

using nlohmann::json;

json locate_body(std::size_t jpeg_size) {
    return {{"image", probe::base64(probe::picture_bytes("\xff\xd8\xff\xe0", jpeg_size))},
            {"mediaType", "image/jpeg"},
            {"width", 1600},
            {"height", 1000},
            {"sections", json::array({{{"key", "plan"}, {"label", "Plan"}, {"multiLine", true}}})},
            {"expectedPatient", nullptr},
            {"emr", "other"}};
}

json run(const tavo::App& app, const std::string& line) {
    const auto space = line.find(' ');
    const std::string command = line.substr(0, space);
    const json args = space == std::string::npos ? json::object() : json::parse(line.substr(space + 1));
    if (command == "locate-bench") {
        const json body = locate_body(args.at("bytes").get<std::size_t>());
        return probe::timed_requests(args.value("runs", 1), [&] {
            return tavo::emr_bridge_request(app, "locate", body, tavo::locate_request_timeout);
        });
    }
    return {{"error", "unknown command " + command}};
}

}  // namespace

int main(int argc, char** argv) {
    return probe::run_engine_page_probe(
        argc, argv,
        {"locate-bench",
         // The hook answers once the page has loaded with the engine: the visit until it does.
         [](const tavo::App& app) { return tavo::emr_bridge_request(app, "visit", nullptr, 1).has_value(); },
         run});
}
