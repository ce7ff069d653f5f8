/*
 * Runs one pass of the driver against fake windows, processes and ports, and records what the pass
 * did. The scene's constructor sets up the case in which nothing is refused, and a test changes
 * just the part it is about before it starts the pass. The ports feed scripted answers in and
 * write status bodies, check bodies, pass names and the last session back into the scene, where
 * the test reads them afterwards. The pass runs on the calling thread; a second thread is needed
 * only when a patient question must be answered while the pass waits.
 */
#pragma once
// A pass of the driver on the fakes: the approved EMR window (id 7, process 300, "oscar") in
// front with a picture to capture, the signed-in account, a flow with its handed-over values,
// and the ports recorded: the status answer, the patient checks' answers, what the replay or
// the learn loop was given and ends with.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "assist/assist_commands.h"
#include "assist/assist_driver.h"
#include "assist/assist_state.h"
#include "emr/emr_state.h"
#include "emr/identity.h"
#include "fakes/fake_app.h"
#include "session_fixture.h"

namespace assist_test {

using nlohmann::json;

inline constexpr std::uint32_t own_pid = 4242;
inline constexpr const char* account = "acct-1";

struct ScriptedChecker : tavo::assist::PatientChecker {
    // Used up from the front, one per check, so a test with two passes queues a second answer
    // before the second pass.
    std::deque<std::expected<json, std::string>> answers;
    std::vector<json> bodies;
    std::function<void()> on_check;  // what happens on screen while the service looks
    std::expected<json, std::string> check(const json& body) override {
        // Recorded before the hook and before the answer, so a check that then fails still counts
        // as asked.
        bodies.push_back(body);
        if (on_check) on_check();
        // A check that no test scripted comes back as an error instead of reading the front of an
        // empty queue.
        if (answers.empty()) return std::unexpected(std::string("no answer scripted"));
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

struct DriverScene {
    fakes::FakeApp fake;
    std::shared_ptr<ScriptedChecker> checker = std::make_shared<ScriptedChecker>();
    std::shared_ptr<RecordingSinks> sinks = std::make_shared<RecordingSinks>();
    std::shared_ptr<FakeInputPass> input = std::make_shared<FakeInputPass>();
    // Grants learning by default, so both modes get past the status request unless a test replaces
    // this.
    tavo::BridgeReply status_answer = json{{"learn", true}};
    std::vector<json> status_bodies;
    std::optional<std::string> input_error;
    // What the replay or the learn loop ends with, and the sessions they were given.
    tavo::assist::LearnResult pass_result = tavo::assist::learn_result::Done{3, false};
    std::function<void(tavo::assist::AssistSession&)> during_pass;
    std::vector<std::string> passes;  // "replay" or "learn", in order
    std::optional<tavo::assist::AssistSession> seen;
    // Values are matched by the lower-case keys concern, plan and province. "Concern" and "Plan"
    // are not keys: a value handed over as "Concern" counts as no value.
    tavo::Flow flow{"visit", "Visit note", {"Concern", "Plan"}, {"concern", "plan"}, {{"province", "Province"}}};

    DriverScene() {
        // The states must be registered before hand_over() below reaches into the assist state.
        fake.fw.states().manage(std::make_unique<tavo::AssistState>());
        fake.fw.states().manage(std::make_unique<tavo::EmrState>());
        fake.desk.procs.own_pid = own_pid;
        fake.desk.procs.image_paths[emr_pid] = "/usr/bin/oscar";
        fake.desk.wins.add(emr_window, fakes::plain_window(emr_pid, "Chart: Ada Lovelace", 800, 600, 100, 100));
        fake.desk.wins.foreground = emr_window;
        // Three bytes for each pixel: 800 * 600 * 3 = 1,440,000 bytes, all with the value 200.
        fake.desk.shots.pictures[emr_window] = {800, 600, std::vector<std::uint8_t>(800 * 600 * 3, 200)};
        tavo::AccountInfo info;
        info.account_id = account;
        fake.ptt().account.set(info);
        // The identity is taken from the fake window and process, so both must be in place by now.
        approve(tavo::emr_identity(fake.app, emr_window, emr_pid));
        hand_over({{"concern", "Cough"}, {"plan", "Rest"}, {"province", "Ontario"}});
    }

    tavo::AssistState& assist() { return tavo::state<tavo::AssistState>(fake.app); }
    tavo::EmrState& emr() { return tavo::state<tavo::EmrState>(fake.app); }
    tavo::AssistView view() { return assist().view.get(); }

    void approve(const tavo::EmrApp& application) {
        // Replaces the whole collection, so approving another application also withdraws the
        // approval given by the constructor.
        fake.shared().settings.lock()->emr.approved = {{account, application}};
    }
    void hand_over(tavo::FlowValues values, std::optional<tavo::AssistContext> context = std::nullopt) {
        (*assist().flow_values.lock())[flow.id] = std::move(values);
        // Without a context the one handed over earlier stays, while the values of the flow are
        // always replaced.
        if (context) (*assist().flow_contexts.lock())[flow.id] = *context;
    }
    void answer_check(json answer) { checker->answers.push_back(std::move(answer)); }

    // The callbacks hold a plain pointer to this scene, so it must outlive the pass that uses
    // them.
    tavo::assist::DriverPorts ports() {
        tavo::assist::DriverPorts out;
        out.status = [this](const json& body) {
            status_bodies.push_back(body);
            return status_answer;
        };
        out.checker = checker;
        out.status_sink = sinks;
        out.log = sinks;
        out.model = std::make_shared<NoModel>();
        out.open_input = [this]() -> std::expected<std::shared_ptr<platform::InputPass>, std::string> {
            if (input_error) return std::unexpected(*input_error);
            return std::shared_ptr<platform::InputPass>(input);
        };
        auto pass = [this](const char* name) {
            return [this, name](tavo::assist::AssistSession& session) {
                passes.emplace_back(name);
                // The hook runs before the session is copied; when it throws, the name is already
                // recorded but `seen` is not updated.
                if (during_pass) during_pass(session);
                seen = session;
                return pass_result;
            };
        };
        out.replay = pass("replay");
        out.learn = pass("learn");
        // Returns at once, so waits that go through this port cost the tests no time.
        out.sleep = [](std::chrono::milliseconds) {};
        return out;
    }

    void run(tavo::AssistMode mode) {
        // Set here so that a test finding it false afterwards knows the pass itself cleared it.
        assist().running.store(true);
        tavo::assist::run_assist(fake.app, tavo::AssistRun{flow, mode}, ports());
    }

    // Answers the patient question once it is asked, from another thread, as the card does.
    std::thread answer_question(std::function<void()> answer) {
        // The caller must join the thread, and the pass must really ask, because the loop ends
        // only when a question is pending. The lock is held just while the condition is evaluated,
        // so it is free again when `answer` runs.
        return std::thread([this, answer = std::move(answer)] {
            while (!assist().pending_question.lock()->has_value()) std::this_thread::yield();
            answer();
        });
    }

    std::vector<std::string> assist_lines() {
        std::vector<std::string> out;
        for (const auto& line : sinks->lines)
            if (line.starts_with("assist:")) out.push_back(line);
        return out;
    }

    // Tests look only at whether a session holds a model or null; a step asked of this one ends in
    // an error.
    struct NoModel : tavo::assist::StepModel {
        std::expected<tavo::assist::ModelStep, std::string> next_step(const std::string&, const std::string&,
                                                                      const tavo::WindowCapture&,
                                                                      const std::vector<tavo::assist::Action>&) override {
            return std::unexpected(std::string("no model in this test"));
        }
    };
};

inline json proceed() { return json{{"decision", "proceed"}, {"stops", json::array()}}; }

}  // namespace assist_test
