#pragma once
// The skeleton of the probes that send page-engine requests through the real framework, app
// command handler, request envelope and engine bundle: the shared states, a `main` window on a
// web-app page with the engine installed as the program installs it (on every finished load),
// then, on a worker thread as the program's requests run, a readiness check and one command
// per line of standard input ("quit" ends it), each answered with one JSON line.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <random>
#include <string_view>

#include <nlohmann/json.hpp>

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

namespace probe {

inline void answer(const nlohmann::json& value) {
    static std::mutex out_mutex;
    std::lock_guard lock(out_mutex);
    std::cout << value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}

// `size` bytes that begin with `magic` (a picture format's signature) and go on at random; the
// service reads only their Base64 form.
inline std::string picture_bytes(std::string_view magic, std::size_t size) {
    std::string bytes(magic);
    std::mt19937 random(7);
    while (bytes.size() < size) bytes.push_back(static_cast<char>(random() & 0xFF));
    bytes.resize(size);
    return bytes;
}

inline std::string base64(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

// {"ms": [...]}: `runs` requests in a row, each timed from the call to its answer; the first
// failure instead as {"error": …}.
template <typename Request>
nlohmann::json timed_requests(int runs, Request request) {
    nlohmann::json times = nlohmann::json::array();
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto reply = request();
        const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
        if (!reply) return {{"error", reply.error()}};
        times.push_back(took.count());
    }
    return {{"ms", times}};
}

struct EnginePageProbe {
    std::string name;  // the page's path, the title and the settings folder
    // Asked about every half second, up to 30 s, until the page's engine answers.
    std::function<bool(const tavo::App&)> ready;
    // One command line to its answer.
    std::function<nlohmann::json(const tavo::App&, const std::string&)> run;
};

inline int run_engine_page_probe(int argc, char** argv, EnginePageProbe probe) {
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
    auto folder = std::filesystem::path(session ? session : std::filesystem::temp_directory_path().string()) / probe.name;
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
    spec.url = std::string(tavo::build::production_origin) + "/" + probe.name;
    spec.title = probe.name;
    platform::BrowserOptions options;
    options.hooks.page_load = [app](const std::string&, platform::PageLoadEvent event) {
        if (event == platform::PageLoadEvent::finished) tavo::page_loaded(app, 200);
    };
    if (auto built = framework->window_ops().create_browser_window(spec, std::move(options)); !built) {
        answer({{"error", built.error()}});
        return 2;
    }

    std::thread([app, probe = std::move(probe)] {
        platform::Framework* fw = app.framework;
        bool ready = false;
        for (int i = 0; i < 60 && !ready; ++i) {
            ready = probe.ready(app);
            if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        answer({{"ready", ready}});
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "quit") break;
            try {
                answer(probe.run(app, line));
            } catch (const std::exception& error) {
                answer({{"error", error.what()}});
            }
        }
        fw->quit(0);
    }).detach();
    return framework->run_event_loop();
}

}  // namespace probe
