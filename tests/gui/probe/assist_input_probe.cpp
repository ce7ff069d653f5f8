// Drives EMR Assist's controls, guard and executors against a real window inside a GUI test
// session: the real X11 port (AT-SPI tree, EWMH windows, the pass's own xcb input), one
// command per line on standard input, one JSON answer per line on standard output.
//
//   session PID            the pass's EMR window: the shown window of process PID
//   value NAME TEXT...     the flow value NAME (the rest of the line, as UTF-8)
//   click LABEL [INDEX]    the guard, then click_control at the centre of the control LABEL (its INDEX-th
//                          like-named one), found by name as a recipe step would
//   point X Y              a model click at window pixel X, Y (the screenshot is the window)
//   box LABEL              the rectangle of the first control named LABEL, in window pixels
//   type NAME              the guard, then type_into_box with the flow value NAME
//   select NAME            the guard, then select_in_dropdown with the flow value NAME
//   ready                  the guard
//   key NAME               a model's key: Enter, Tab, Escape or Backspace
//   focused                the focused control and its text
//   typetime NAME          types the flow value NAME into the focused box: {ms, chars}
//   findtime LABEL         find_elements_by_name of LABEL: {ms, count}
//   quit
#include <chrono>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "assist/executors.h"
#include "emr/fill_text.h"
#include "emr/window_info.h"
#include "fakes/fake_framework.h"
#include "platform/x11/x11_desktop.h"
#include "assist/title_fingerprint.h"

namespace {

using nlohmann::json;
using namespace tavo::assist;

struct StderrLog final : LogSink, StatusSink {
    void write(const std::string& line) override { std::fprintf(stderr, "probe log: %s\n", line.c_str()); }
    void publish(const AssistStatus& status) override {
        std::fprintf(stderr, "probe status: %s\n", status.detail.c_str());
    }
};

json result_json(const ActionResult& result) {
    if (std::holds_alternative<outcome::Done>(result)) return {{"result", "done"}};
    if (auto* refused = std::get_if<outcome::Refused>(&result)) return {{"result", "refused"}, {"text", refused->text}};
    if (auto* missing = std::get_if<outcome::Missing>(&result)) return {{"result", "missing"}, {"text", missing->label}};
    const auto& fatal = std::get<outcome::Fatal>(result);
    if (std::holds_alternative<readiness::Stopped>(fatal.why)) return {{"result", "stopped"}};
    return {{"result", "fatal"}, {"text", std::get<std::string>(fatal.why)}};
}

json rect_json(const platform::ScreenRect& r) { return {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}}; }

std::string rest_of(std::istringstream& words) {
    std::string rest;
    std::getline(words >> std::ws, rest);
    return rest;
}

}  // namespace

int main() {
    fakes::FakeFramework framework;
    platform::x11::X11Desktop desktop;  // no main thread: every call may wait
    const tavo::App app{&framework, &desktop};
    auto sinks = std::make_shared<StderrLog>();
    AssistSession session;
    session.app = app;
    session.log_sink = sinks;
    session.status_sink = sinks;
    session.flow = {"chart", "Chart", {}, {"concern", "plan", "orders"}, {{"province", "Province"}}};

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        json answer;
        if (command == "quit") break;
        if (command == "session") {
            std::uint32_t pid = 0;
            words >> pid;
            session.pid = pid;
            session.window = 0;
            for (platform::WindowId id : desktop.windows().top_level_windows()) {
                auto attributes = desktop.windows().window_attributes(id);
                if (attributes && attributes->pid == pid && attributes->visible && attributes->rect &&
                    attributes->title.starts_with("Chart:")) {
                    session.window = id;
                    session.window_rect = *attributes->rect;
                    session.fingerprint = window_title_fingerprint(app, id);
                    break;
                }
            }
            session.screenshot_width = static_cast<std::uint32_t>(session.window_rect.width);
            session.screenshot_height = static_cast<std::uint32_t>(session.window_rect.height);
            auto input = desktop.input().input_pass();
            if (input) session.input = std::move(*input);
            answer = {{"window", session.window}, {"rect", rect_json(session.window_rect)},
                      {"input", input.has_value()}};
        } else if (command == "value") {
            std::string name;
            words >> name;
            session.values[name] = rest_of(words);
            answer = {{"ok", true}};
        } else if (command == "click") {
            std::string label;
            words >> label;
            std::optional<std::uint32_t> index;
            if (std::uint32_t i = 0; words >> i) index = i;
            // As a replayed step: the guard first.
            Readiness ready = wait_emr_ready(session);
            auto found = find_elements_by_name(app, session.window_rect, session.window, label);
            auto target = found ? match_anchor(*found, Anchor{label, {}, index, {}}) : std::nullopt;
            if (!std::holds_alternative<readiness::Ready>(ready)) {
                answer = {{"result", "not ready"}};
            } else if (!target) {
                answer = {{"result", "missing"}, {"found", found ? static_cast<int>(found->size()) : -1}};
            } else {
                const auto [x, y] = point_in_element(target->rect, 0.5, 0.5);
                answer = result_json(click_control(session, *target, x, y));
            }
        } else if (command == "point") {
            std::int64_t x = 0, y = 0;
            words >> x >> y;
            answer = result_json(perform_action(session, action::Click{x, y, {}}));
        } else if (command == "box") {
            auto found = find_elements_by_name(app, session.window_rect, session.window, rest_of(words));
            if (found && !found->empty()) {
                auto r = found->front().rect;
                r.x -= session.window_rect.x;
                r.y -= session.window_rect.y;
                answer = {{"rect", rect_json(r)}};
            } else {
                answer = {{"rect", nullptr}};
            }
        } else if (command == "type" || command == "select") {
            std::string name;
            words >> name;
            // As the model asks for it: the guard first.
            answer = result_json(command == "type" ? perform_action(session, action::Type{name, {}})
                                                   : perform_action(session, action::Select{name, {}}));
        } else if (command == "key") {
            std::string name;
            words >> name;
            KeyName key = KeyName::Escape;
            for (KeyName k : {KeyName::Enter, KeyName::Tab, KeyName::Escape, KeyName::Backspace})
                if (name == key_name_text(k)) key = k;
            answer = result_json(perform_action(session, action::Key{key}));
        } else if (command == "ready") {
            Readiness ready = wait_emr_ready(session);
            if (std::holds_alternative<readiness::Ready>(ready)) answer = {{"result", "ready"}};
            if (std::holds_alternative<readiness::Stopped>(ready)) answer = {{"result", "stopped"}};
            if (auto* lost = std::get_if<readiness::Lost>(&ready)) answer = {{"result", "lost"}, {"text", lost->text}};
        } else if (command == "typetime") {
            std::string name;
            words >> name;
            const std::string& text = session.values[name];
            const auto start = std::chrono::steady_clock::now();
            auto typed = type_text_checked(session, text);
            const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            answer = {{"ms", ms}, {"chars", tavo::to_code_points(text).size()}, {"typed", typed.has_value()}};
        } else if (command == "findtime") {
            const std::string label = rest_of(words);
            const auto start = std::chrono::steady_clock::now();
            auto found = find_elements_by_name(app, session.window_rect, session.window, label);
            const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            answer = {{"ms", ms}, {"count", found ? static_cast<int>(found->size()) : -1}};
        } else if (command == "focused") {
            auto focused = focused_element_info(app);
            answer = {{"name", focused ? json(focused->name) : json(nullptr)},
                      {"kind", focused ? control_kind_text(focused->kind) : "none"},
                      {"text", focused_value_text(app).value_or("")}};
        } else {
            answer = {{"error", "unknown command " + command}};
        }
        std::cout << answer.dump() << std::endl;
    }
    return 0;
}
