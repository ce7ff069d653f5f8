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
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "assist/assist_requests.h"
#include "assist/assist_state.h"
#include "build_values.h"
#include "dictation/ptt_state.h"
#include "dictation/visit_state.h"
#include "emr/emr_state.h"
#include "pages/app_context.h"
#include "pages/app_invoke.h"
#include "pages/page_load.h"
#include "platform/qt/qt_launcher.h"
#include "settings/settings.h"
#include "shell/app_state.h"

// After the program's headers: Qt's keyword macros (`slots`, `signals`) must not reach them.
#include <QByteArray>

namespace {

using nlohmann::json;

std::mutex out_mutex;

void answer(const json& value) {
    std::lock_guard lock(out_mutex);
    std::cout << value.dump(-1, ' ', false, json::error_handler_t::replace) << std::endl;
}

json reply_json(std::uint64_t id, const tavo::BridgeReply& reply) {
    if (reply) return {{"id", id}, {"ok", true}, {"result", *reply}};
    return {{"id", id}, {"ok", false}, {"error", reply.error()}};
}

// Bytes that start as a PNG does; the service reads only their Base64 form.
std::string png_bytes(std::size_t size) {
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    std::mt19937 random(7);
    while (bytes.size() < size) bytes.push_back(static_cast<char>(random() & 0xFF));
    bytes.resize(size);
    return bytes;
}

std::string base64(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

json step_body(std::size_t png_size) {
    return {{"emr", "other"},
            {"flow", "visit-basics"},
            {"screenshot", {{"png", base64(png_bytes(png_size))}, {"width", 1600}, {"height", 1000}, {"scale", 1}}},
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
        json times = json::array();
        for (int i = 0; i < args.value("runs", 1); ++i) {
            const auto start = std::chrono::steady_clock::now();
            auto reply = tavo::assist_bridge_request(app, "step", body, tavo::assist_step_timeout);
            const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
            if (!reply) return {{"error", reply.error()}};
            times.push_back(took.count());
        }
        return {{"ms", times}};
    }
    if (command == "step-body") return {{"body", step_body(args.at("bytes").get<std::size_t>())}};
    return {{"error", "unknown command " + command}};
}

}  // namespace

int main(int argc, char** argv) {
    platform::qt::QtLauncher launcher;
    launcher.register_page_scheme();
    tavo::build_app_context();
    if (!tavo::app_context()) {
        answer({{"error", "the application context was not built"}});
        return 2;
    }
    auto framework = launcher.make_framework(argc, argv);
    auto desktop = launcher.make_desktop(*framework);
    tavo::App app{framework.get(), desktop.get()};

    const char* session = std::getenv("TAVO_SESSION_DIR");
    auto folder = std::filesystem::path(session ? session : std::filesystem::temp_directory_path().string()) / "assist-probe";
    std::filesystem::create_directories(folder);
    auto& states = framework->states();
    states.manage(std::make_unique<tavo::AppState>(folder / "settings.json", tavo::default_settings()));
    states.manage(std::make_unique<tavo::PttState>());
    states.manage(std::make_unique<tavo::VisitState>());
    states.manage(std::make_unique<tavo::EmrState>());
    states.manage(std::make_unique<tavo::AssistState>());
    framework->set_command_handler([app](const platform::CommandCall& call) { return tavo::app_invoke_handler(app, call); });

    platform::WindowSpec spec;
    spec.label = "main";
    spec.url = std::string(tavo::build::production_origin) + "/assist-probe";
    spec.title = "assist probe";
    platform::BrowserOptions options;
    // The engine goes in as the program puts it in: on every finished load of a web-app page.
    options.hooks.page_load = [app](const std::string&, platform::PageLoadEvent event) {
        if (event == platform::PageLoadEvent::finished) tavo::page_loaded(app, 200);
    };
    if (auto built = framework->window_ops().create_browser_window(spec, std::move(options)); !built) {
        answer({{"error", built.error()}});
        return 2;
    }

    std::thread([app] {
        platform::Framework* fw = app.framework;
        bool ready = false;
        // The hook answers once the page has loaded with the engine: ask "status" until it does.
        for (int i = 0; i < 60 && !ready; ++i) {
            ready = tavo::assist_bridge_request(app, "status", nullptr, 1).has_value();
            if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        answer({{"ready", ready}});
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "quit") break;
            try {
                answer(run(app, line));
            } catch (const std::exception& error) {
                answer({{"error", error.what()}});
            }
        }
        fw->quit(0);
    }).detach();
    return framework->run_event_loop();
}
