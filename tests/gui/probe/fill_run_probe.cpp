// Drives the fill, the read-back and the screenshot check's preparation with the real desktop
// port (XTest on the main thread, QClipboard, AT-SPI) inside a GUI test session: one command
// per line on standard input, answered by one JSON line on standard output. The log lines go
// to standard error as "[tavo-desktop] ..." lines.
//
//   fill {"window": "0x..", "width": W, "height": H, "plan": [FillTarget...],
//         "verifyAll": bool, "pictures": [BEFORE, AFTER]}
//       (with "fillOnly": true just the fill, answering {outcomes, fillMs})
//       the window's rectangle is taken now (as with its screenshot); the clipboard is saved
//       before the fill and restored after it; answers {outcomes, verdicts, selected, checks,
//       scrolled}. verifyAll sends every pasted target to the checks (as if none could be
//       read back), so the scroll of a long box can be seen; with pictures, the window is
//       captured (JPEG) before and after that scroll.
//   quit
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "emr/clipboard.h"
#include "emr/fill.h"
#include "emr/read_back.h"
#include "emr/screenshot.h"
#include "emr/verify.h"
#include "emr/window_info.h"
#include "pages/app_context.h"
#include "platform/qt/qt_launcher.h"
#include "settings/settings.h"
#include "shell/app.h"
#include "shell/app_state.h"

namespace {

using nlohmann::json;

std::mutex out_mutex;

void answer(const json& value) {
    std::lock_guard lock(out_mutex);
    std::cout << value.dump() << std::endl;
}

tavo::FillTarget target_of(const json& t) {
    tavo::FillTarget target;
    target.keys = t.at("keys").get<std::vector<std::string>>();
    target.text = t.at("text").get<std::string>();
    if (t.contains("fieldLabel") && t["fieldLabel"].is_string()) target.fieldLabel = t["fieldLabel"].get<std::string>();
    const json& box = t.at("box");
    target.box = {box.at("x"), box.at("y"), box.at("width"), box.at("height")};
    target.click = {t.at("click").at("x"), t.at("click").at("y")};
    target.multiLine = t.value("multiLine", true);
    target.hasExistingText = t.value("hasExistingText", false);
    return target;
}

std::string verdict_text(const tavo::ReadBackVerdict& verdict) {
    switch (verdict.kind) {
        case tavo::ReadBackVerdict::Kind::Whole: return "whole";
        case tavo::ReadBackVerdict::Kind::CutOff: return "cut off";
        case tavo::ReadBackVerdict::Kind::Elsewhere: return "elsewhere (" + verdict.other_box + ")";
        case tavo::ReadBackVerdict::Kind::Missing: return "missing";
    }
    return "?";
}

bool capture_to(const tavo::App& app, platform::WindowId window, const std::string& file) {
    auto shot = tavo::capture_emr_window(app, window);
    if (!shot) return false;
    std::ofstream out(file, std::ios::binary);
    out << shot->jpeg;
    return static_cast<bool>(out);
}

json fill(const tavo::App& app, const json& request) {
    const auto hwnd = static_cast<platform::WindowId>(std::stoull(request.at("window").get<std::string>(), nullptr, 0));
    const auto attributes = app.desk().windows().window_attributes(hwnd);
    const auto rect = tavo::window_rect(app, hwnd);
    if (!attributes || !rect) return {{"error", "window gone"}};
    const tavo::EmrWindow window{hwnd, attributes->pid, *rect};
    const std::uint32_t width = request.at("width");
    const std::uint32_t height = request.at("height");
    std::vector<tavo::FillTarget> plan;
    for (const auto& t : request.at("plan")) plan.push_back(target_of(t));

    const tavo::SavedClipboard saved = tavo::save_clipboard(app);
    const auto started = std::chrono::steady_clock::now();
    const auto results = tavo::fill_targets(app, window, width, height, plan);
    const auto fill_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    tavo::restore_clipboard(app, saved.text);
    if (request.value("fillOnly", false)) {
        json out = {{"outcomes", json::array()}, {"fillMs", static_cast<double>(fill_us) / 1000.0}};
        for (const auto& r : results) out["outcomes"].push_back(r.outcome ? json(*r.outcome) : json(nullptr));
        return out;
    }
    const auto verdicts = tavo::read_back_fields(app, plan, results);
    auto selected = tavo::select_for_verify(plan, results, request.value("verifyAll", false) ? tavo::ReadBackVerdicts{}
                                                                                            : verdicts);

    json out = {{"outcomes", json::array()}, {"verdicts", json::object()}, {"selected", json::array()}};
    for (const auto& result : results) out["outcomes"].push_back(result.outcome ? json(*result.outcome) : json(nullptr));
    for (const auto& [key, verdict] : verdicts) out["verdicts"][key] = verdict_text(verdict);
    for (const auto& field : selected) out["selected"].push_back(field.target.keys.front());
    out["checks"] = tavo::verify_checks_json(selected);

    const json pictures = request.value("pictures", json::array());
    if (pictures.size() == 2 && !capture_to(app, hwnd, pictures[0])) return {{"error", "could not capture before"}};
    const auto scrolled = tavo::scroll_long_box(app, window, width, height, selected);
    out["scrolled"] = scrolled ? json(*scrolled) : json(nullptr);
    if (pictures.size() == 2 && !capture_to(app, hwnd, pictures[1])) return {{"error", "could not capture after"}};
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    platform::qt::QtLauncher launcher;
    launcher.register_page_scheme();
    tavo::build_app_context();
    auto framework = launcher.make_framework(argc, argv);
    auto desktop = launcher.make_desktop(*framework);
    tavo::App app{framework.get(), desktop.get()};
    framework->states().manage(std::make_unique<tavo::AppState>("settings.json", tavo::default_settings()));

    // The fill runs on a worker, as on the Send to EMR run's thread; the main thread runs the
    // event loop that serves the clipboard and the input jobs.
    std::thread([app] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "quit") break;
            const auto space = line.find(' ');
            const std::string command = line.substr(0, space);
            try {
                if (command == "fill") answer(fill(app, json::parse(line.substr(space + 1))));
                else answer({{"error", "unknown command " + command}});
            } catch (const std::exception& error) {
                answer({{"error", error.what()}});
            }
        }
        app.framework->quit(0);
    }).detach();
    return framework->run_event_loop();
}
