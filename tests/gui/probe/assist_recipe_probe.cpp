// Learns and replays a recipe on the test EMR's chart inside a GUI test session, with the real
// X11 port (AT-SPI tree, EWMH windows, Composite capture, the pass's own xcb input) and an
// in-process model that plays a fixed script. The model finds its points the way a person
// reading the screenshot would: it looks the control up and names its middle in screenshot
// pixels. Nothing of this is in the program.
//
//   tavo-assist-recipe-probe learn PID RECIPE_OUT
//       learns "click Concern, type concern, click Plan, type plan, choose province" on the
//       chart of process PID and writes the saved draft to RECIPE_OUT
//   tavo-assist-recipe-probe replay PID RECIPE_IN
//       replays the recipe in RECIPE_IN (JSON text) on the chart of process PID
//
// Values: concern "Cough and fever", plan "Rest and fluids", province "Ontario". Standard output:
// one JSON line {result: "done"|"stopped"|"failed", text?, steps?, saved?, asked: model requests}.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "assist/assist_actions.h"
#include "assist/controls.h"
#include "assist/learn.h"
#include "assist/recipe.h"
#include "assist/replay.h"
#include "assist/title_fingerprint.h"
#include "emr/engine_requests.h"
#include "fakes/fake_framework.h"
#include "platform/x11/x11_desktop.h"

namespace {

using nlohmann::json;
using namespace tavo::assist;

struct StderrLog final : LogSink, StatusSink {
    void write(const std::string& line) override { std::fprintf(stderr, "probe log: %s\n", line.c_str()); }
    void publish(const AssistStatus& status) override {
        std::fprintf(stderr, "probe status: %s\n", status.detail.c_str());
    }
};

// Keeps what is saved; the file is written by main.
struct KeptRecipes final : RecipeStore {
    std::vector<Recipe> saved;
    std::expected<std::optional<Recipe>, std::string> load(const std::string&, const std::string&) override {
        return std::unexpected(std::string("the probe loads no recipe"));
    }
    std::expected<void, std::string> save(const Recipe& recipe) override {
        saved.push_back(recipe);
        return {};
    }
};

// One scripted turn: a click on a control (by label and frame) or another action as it is.
struct Turn {
    std::optional<std::pair<std::string, std::string>> click;  // label, container
    Action action = action::Done{};
};

class ScriptedChartModel final : public StepModel {
public:
    ScriptedChartModel(const AssistSession& session, std::vector<Turn> turns)
        : session_(session), turns_(std::move(turns)) {}
    std::size_t asked = 0;

    std::expected<ModelStep, std::string> next_step(const std::string&, const std::string&,
                                                    const tavo::WindowCapture& shot,
                                                    const std::vector<Action>&) override {
        ++asked;
        if (asked > turns_.size()) return std::unexpected(std::string("the script ran out"));
        const Turn& turn = turns_[asked - 1];
        if (!turn.click) return ModelStep{turn.action, 1};
        const auto& [label, container] = *turn.click;
        auto found = find_elements_by_name(session_.app, session_.window_rect, session_.window, label);
        if (!found) return std::unexpected(std::string("the chart cannot be read"));
        for (const ElementInfo& element : *found) {
            if (element.container != container) continue;
            const auto& w = session_.window_rect;
            const double cx = element.rect.x + element.rect.width / 2 - w.x;
            const double cy = element.rect.y + element.rect.height / 2 - w.y;
            return ModelStep{action::Click{static_cast<std::int64_t>(cx * shot.width / w.width),
                                           static_cast<std::int64_t>(cy * shot.height / w.height),
                                           "the " + label + " box"},
                             1};
        }
        return std::unexpected("no " + label + " in " + container);
    }

private:
    const AssistSession& session_;
    std::vector<Turn> turns_;
};

json result_json(const LearnResult& result) {
    if (auto* done = std::get_if<learn_result::Done>(&result))
        return {{"result", "done"}, {"steps", done->steps}, {"saved", done->saved}};
    if (std::holds_alternative<learn_result::Stopped>(result)) return {{"result", "stopped"}};
    return {{"result", "failed"}, {"text", std::get<learn_result::Failed>(result).text}};
}

int fail(const std::string& text) {
    std::cout << json{{"result", "probe"}, {"text", text}}.dump() << std::endl;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return fail("usage: learn|replay PID FILE");
    const std::string mode = argv[1];
    const auto pid = static_cast<std::uint32_t>(std::stoul(argv[2]));
    const std::string file = argv[3];

    fakes::FakeFramework framework;
    platform::x11::X11Desktop desktop;  // no main thread: every call may wait
    const tavo::App app{&framework, &desktop};
    auto sinks = std::make_shared<StderrLog>();
    auto store = std::make_shared<KeptRecipes>();
    AssistSession session;
    session.app = app;
    session.emr = "other";
    session.log_sink = sinks;
    session.status_sink = sinks;
    session.recipe_store = store;
    session.flow = {"visit-basics", "Visit basics", {}, {"concern", "plan"}, {{"province", "Province"}}};
    session.values = {{"concern", "Cough and fever"}, {"plan", "Rest and fluids"}, {"province", "Ontario"}};
    session.pid = pid;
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
    if (!session.window) return fail("no chart window of that process");
    auto input = desktop.input().input_pass();
    if (!input) return fail("no input for the pass: " + input.error());
    session.input = std::move(*input);

    std::vector<Turn> turns;
    if (mode == "learn") {
        turns = {{std::pair<std::string, std::string>{"Concern", "Visit"}, {}},
                 {std::nullopt, action::Type{"{{Concern}}", "the reason for the visit"}},
                 {std::pair<std::string, std::string>{"Plan", "Visit"}, {}},
                 {std::nullopt, action::Type{"plan", {}}},
                 {std::nullopt, action::Select{"province", "the province list"}},
                 {std::nullopt, action::Done{"all five typed"}}};
    }
    auto model = std::make_shared<ScriptedChartModel>(session, turns);
    session.step_model = model;

    json answer;
    if (mode == "learn") {
        LearnResult learned = learn_loop(session);
        if (std::holds_alternative<learn_result::Done>(learned)) learned = end_with_save(session, false);
        answer = result_json(learned);
        if (!store->saved.empty()) {
            std::ofstream out(file);
            out << tavo::compact_json(recipe_json(store->saved.back()));
        }
    } else if (mode == "replay") {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        auto recipe = read_recipe_text(text.str());
        if (!recipe) return fail("the recipe does not read: " + recipe.error());
        answer = result_json(replay_recipe(session, *recipe));
    } else {
        return fail("unknown mode " + mode);
    }
    answer["asked"] = model->asked;
    std::cout << answer.dump() << std::endl;
    return 0;
}
