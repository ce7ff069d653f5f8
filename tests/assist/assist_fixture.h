#pragma once
// A program on the fakes with the EMR Assist record, the `main` window whose page answers the
// engine requests from a script of answers, and the Assist threads caught rather than started.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assist/assist_commands.h"
#include "assist/assist_state.h"
#include "assist/assist_threads.h"
#include "fakes/fake_app.h"
#include "pages/app_commands.h"

namespace assist_test {

using nlohmann::json;

// One caught thread: its name and its body, run by the test on the main thread.
struct CaughtThread {
    std::string name;
    std::function<void()> body;
};

struct AssistScene {
    std::unique_ptr<fakes::FakeApp> fake;
    std::vector<CaughtThread> threads;
    std::optional<std::string> refuse_threads;  // the reason a thread start fails with
    // What the page answers to the next requests, in order: the event members besides `id`
    // ({"ok":true,"result":…} or {"ok":false,"error":…}); none once used up (no answer).
    std::deque<json> answers;
    std::vector<json> requests;  // {type, id, body} as the page received them

    explicit AssistScene(tavo::Settings settings = {}) : fake(std::make_unique<fakes::FakeApp>(std::move(settings))) {
        fake->fw.states().manage(std::make_unique<tavo::AssistState>());
        fake->add_window("main");
        tavo::set_assist_thread_starter([this](const std::string& name, std::function<void()> body)
                                            -> std::expected<void, std::string> {
            if (refuse_threads) return std::unexpected(*refuse_threads);
            threads.push_back({name, std::move(body)});
            return {};
        });
        fake->fw.on_eval = [this](const fakes::FakeFramework::Eval& eval) { answer(eval.script); };
    }
    ~AssistScene() { tavo::set_assist_thread_starter({}); }
    AssistScene(const AssistScene&) = delete;
    AssistScene& operator=(const AssistScene&) = delete;

    tavo::App& app() { return fake->app; }
    fakes::FakeFramework& fw() { return fake->fw; }
    tavo::AssistState& assist() { return tavo::state<tavo::AssistState>(fake->app); }

    // The page's side: reads the request out of the script and answers it as the engine would.
    void answer(const std::string& script) {
        const std::string head = "window.__tavoAssist?window.__tavoAssist.command(";
        ASSERT_TRUE(script.starts_with(head)) << script;
        ASSERT_TRUE(script.ends_with("):0")) << script;
        json request = json::parse(script.substr(head.size(), script.size() - head.size() - 3));
        requests.push_back(request);
        if (answers.empty()) return;
        json event = answers.front();
        answers.pop_front();
        event["id"] = request["id"];
        tavo::handle_assist_event(app(), "main", event);
    }

    // Runs the caught thread `index` on this thread, to its end.
    void run_thread(std::size_t index) {
        ASSERT_LT(index, threads.size());
        threads[index].body();
    }

    tavo::AppCommandReply act(const std::string& action, std::optional<std::string> value = std::nullopt,
                              const std::string& caller = "emr-assist") {
        json args{{"action", action}};
        if (value) args["value"] = *value;
        return tavo::dispatch_app_command(app(), caller, "tavo-page://local", "assist_action", args);
    }
    tavo::AssistView view() { return assist().view.get(); }
    std::vector<std::string> emitted() {
        std::vector<std::string> out;
        for (const auto& event : fw().events())
            if (event.event == "assist-state") out.push_back(event.window + " " + event.payload_json);
        return out;
    }
    std::vector<std::string> assist_lines() { return fake->lines_starting("assist:"); }
};

struct AssistFixture : ::testing::Test, AssistScene {};

// A flow as the service writes it.
inline json flow_json(const std::string& id, const std::string& name, std::vector<std::string> placeholders = {},
                      std::optional<json> selects = std::nullopt) {
    json flow{{"id", id}, {"name", name}, {"fields", json::array({"Reason"})}, {"placeholders", placeholders}};
    if (selects) flow["selects"] = *selects;
    return flow;
}

inline json ok(json result) { return json{{"ok", true}, {"result", std::move(result)}}; }
inline json failed(const std::string& error) { return json{{"ok", false}, {"error", error}}; }

}  // namespace assist_test
