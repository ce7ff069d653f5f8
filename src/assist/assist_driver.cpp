/*
 * Runs one Assist pass from the trigger to the closing card. run_assist calls start_pass, which
 * chooses and checks the window, gathers the flow's values, asks for the account's status, has the
 * patient confirmed and only then opens input and hands a session to replay or learn. Whatever
 * comes back, an exception included, becomes an AssistOutcome that end_pass turns into the card's
 * text. Outside services come in through DriverPorts, and PassState carries what the end needs
 * from the start.
 */
#include "assist/assist_driver.h"

#include <fmt/format.h>

#include <array>
#include <exception>
#include <optional>
#include <utility>

#include "assist/assist_requests.h"
#include "assist/assist_window.h"
#include "assist/flows.h"
#include "assist/patient_check.h"
#include "assist/recipe_store.h"
#include "assist/replay.h"
#include "assist/step_model.h"
#include "emr/approval.h"
#include "emr/identity.h"
#include "emr/window_choice.h"
#include "shell/app_state.h"
#include "shell/foreground_trigger.h"

namespace tavo::assist {
namespace {

using nlohmann::json;

std::string_view mode_name(AssistMode mode) { return mode == AssistMode::Run ? "run" : "learn"; }

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Clears `running` on every way out of the pass, an exception included, so that no later
// start is refused as "already running".
class RunningGuard {
public:
    explicit RunningGuard(AssistState& assist) : assist_(assist) {}
    // Not copyable, since a second guard would clear the flag when the first of the two ended.
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;
    ~RunningGuard() { assist_.running.store(false); }

private:
    AssistState& assist_;
};

// What the start found out that the end needs.
struct PassState {
    // Of the form "visit:42", the key into expected_patients; unset when the flow's context has no
    // visit id.
    std::optional<std::string> visit_key;
    // Set once the patient check lets the pass proceed, and kept even if a later step fails.
    std::optional<Patient> confirmed;
};

LearnResult learn_and_save(AssistSession& session) {
    LearnResult learned = learn_loop(session);
    // Saving is tried only after the loop ended as Done; a failed or stopped loop returns its own
    // result. What end_with_save returns replaces the loop's result, so it decides what the card
    // shows.
    if (std::holds_alternative<learn_result::Done>(learned)) return end_with_save(session, false);
    return learned;
}

// Whatever is neither Done nor Failed counts as stopped.
AssistOutcome from_learn_result(const LearnResult& result) {
    if (auto* done = std::get_if<learn_result::Done>(&result)) return outcome::Done{done->steps, done->saved};
    if (auto* failed = std::get_if<learn_result::Failed>(&result)) return outcome::Failed{failed->text};
    return outcome::Stopped{};
}

// The checks run in a fixed order and the first that fails ends the pass. Nothing is opened for
// input until the window, the values, the account and the patient have all been passed, so an
// early return leaves no input to undo.
AssistOutcome start_pass(const App& app, const AssistRun& run, DriverPorts& ports, PassState& pass) {
    LogSink& log = *ports.log;
    const std::uint32_t own_pid = app.desk().processes().own_process_id();
    const Settings settings = state<AppState>(app).settings.get();
    const std::string emr = settings.emr.emr.empty() ? std::string("other") : settings.emr.emr;

    // Read before this function places and shows the card, so it reports the foreground from
    // before that.
    const ForegroundReport trigger = foreground_at_trigger(app);
    const EmrWindowChoice choice = choose_emr_window(app, trigger.usable, trigger.pid, own_pid);
    log.write(fmt::format("assist: window {}", choice.description));
    if (!choice.found) return outcome::Error{"Click your EMR chart first, then start again"};
    const std::optional<EmrApp> approved = approved_emr_app(app);
    if (!approved) return outcome::Error{"Choose your EMR window first (tray → Choose EMR window…)"};
    // Having a window is not enough: its identity is compared with the approved app, and every
    // result but Allowed ends the pass.
    if (emr_gate(approved, emr_identity(app, choice.hwnd, choice.pid)) != GateResult::Allowed)
        return outcome::Error{fmt::format("Open your {} chart first; EMR Assist drives only that app",
                                          emr_app_label(*approved))};

    const std::vector<std::string> names = flow_placeholders(run.flow);
    auto& assist = state<AssistState>(app);
    FlowValues handed;
    {
        auto values = assist.flow_values.lock();
        if (auto it = values->find(run.flow.id); it != values->end()) handed = it->second;
    }
    FlowValues values;
    // Keeps the values whose names the flow uses: with placeholders A and B and values for A and
    // C, only A goes on. The moves empty the local copy, not the shared map. If no name matches,
    // the pass ends as if no values had been sent.
    for (auto& [name, value] : handed)
        if (std::ranges::find(names, name) != names.end()) values.emplace(name, std::move(value));
    if (values.empty())
        return outcome::Error{"No values from TAVO yet: open the visit in TAVO and choose Send to EMR Assist"};

    AssistContext context;
    {
        auto contexts = assist.flow_contexts.lock();
        if (auto it = contexts->find(run.flow.id); it != contexts->end()) context = it->second;
    }
    // A patient sent with the flow takes precedence. Without one, the patient confirmed in an
    // earlier pass for the same visit is used, which end_pass stored under the same key; failing
    // both, the check runs with no expected patient.
    std::optional<Patient> expected = context.patient;
    if (context.visitId) {
        pass.visit_key = fmt::format("visit:{}", *context.visitId);
        if (!expected) {
            auto patients = state<EmrState>(app).expected_patients.lock();
            if (auto it = patients->find(*pass.visit_key); it != patients->end()) expected = it->second;
        }
    }

    const std::string_view mode = mode_name(run.mode);
    log.write(fmt::format("assist: start {} {} with {} value(s)", mode, run.flow.id, values.size()));
    place_assist_window(app, ReferenceBox{choice.rect.x, choice.rect.y, choice.rect.width});
    // The view is shared between passes, so step, total and both patients are reset here;
    // otherwise the card would show those of the pass before.
    write_assist_view(app, [&](AssistView& view) {
        view.phase = "working";
        view.mode = std::string(mode);
        view.flow = run.flow.name;
        view.title = fmt::format("{} · {}", run.flow.name, run.mode == AssistMode::Run ? "running" : "learning");
        view.detail = "Starting…";
        view.step = 0;
        view.total.reset();
        view.screenPatient.reset();
        view.expectedPatient.reset();
    });
    show_assist_card(app);

    auto status = ports.status(json(nullptr));
    if (!status) return outcome::Error{status.error()};
    // Learning needs a JSON true: a missing key, the text "true" or the number 1 all count as no.
    // The contains test comes before at, which throws on a missing key.
    const bool may_learn = status->is_object() && status->contains("learn") && status->at("learn") == json(true);
    if (run.mode == AssistMode::Learn && !may_learn) return outcome::Error{"Learn mode is not on for this account"};

    static const std::array<std::string, 1> escape{"Escape"};
    // The status request can take a while, so a stop pressed in the meantime, or Escape held now,
    // is honoured before the patient check begins.
    if (assist.stop_flag->load() || app.desk().input().keys_held(escape)) return outcome::Stopped{};

    std::optional<std::uint64_t> fingerprint;
    // The check receives `fingerprint` as its last argument and the session gets it afterwards, so
    // this call has to come before the session is filled.
    const PatientVerdict verdict =
        run_patient_check({app, ports.checker, emr}, choice.hwnd, expected, *ports.status_sink, log, fingerprint);
    if (auto* failed = std::get_if<verdict::Failed>(&verdict)) return outcome::Failed{failed->text};
    if (auto* stop = std::get_if<verdict::PatientStop>(&verdict)) return outcome::PatientStop{stop->title, stop->detail};
    if (std::holds_alternative<verdict::NotConfirmed>(verdict)) return outcome::NotConfirmed{};
    // Recorded before input is opened, so end_pass remembers the patient even when opening fails.
    pass.confirmed = std::get<verdict::Proceed>(verdict).confirmed;

    auto input = ports.open_input();
    if (!input) return outcome::Failed{input.error()};
    AssistSession session;
    session.fingerprint = fingerprint;
    session.emr = emr;
    // The same flag the stop button's state holds, so a stop requested later reaches the running
    // session.
    session.stop_flag = assist.stop_flag;
    session.recipe_store = ports.recipes;
    session.flow = run.flow;
    session.values = std::move(values);
    session.status_sink = ports.status_sink;
    session.log_sink = ports.log;
    // Without the right to learn the session gets no model from here, so a run on such an account
    // goes to replay without one.
    if (may_learn) session.step_model = ports.model;
    session.window_rect = choice.rect;
    session.window = choice.hwnd;
    session.pid = choice.pid;
    session.app = app;
    session.input = std::move(*input);
    session.sleep = ports.sleep;
    return from_learn_result(run.mode == AssistMode::Run ? ports.replay(session) : ports.learn(session));
}

void end_pass(const App& app, const AssistRun& run, const AssistOutcome& result, const PassState& pass,
              LogSink& log) {
    // The confirmed patient is stored under the visit for the next pass, however this one ended. A
    // pass with no visit id stores nothing.
    if (pass.visit_key && pass.confirmed)
        (*state<EmrState>(app).expected_patients.lock())[*pass.visit_key] = *pass.confirmed;
    const EndView shown = outcome_view(run.flow.name, result);
    log.write(fmt::format("assist: {} {} -> {}: {}", mode_name(run.mode), run.flow.id, shown.phase,
                          shown.phase == "error" ? shown.detail : std::string()));
    // The flow's values and context are dropped after every outcome, an early error included. A
    // new start of the same flow needs them sent again, or it ends with "No values from TAVO yet".
    auto& assist = state<AssistState>(app);
    assist.flow_values.lock()->erase(run.flow.id);
    assist.flow_contexts.lock()->erase(run.flow.id);
    write_assist_view(app, [&](AssistView& view) {
        view.phase = shown.phase;
        view.title = shown.title;
        view.detail = shown.detail;
        // The "stop" phase comes from a patient stop, so the two patients stay on the card to be
        // compared; in the other phases they are removed.
        if (shown.phase != "stop") {
            view.screenPatient.reset();
            view.expectedPatient.reset();
        }
    });
    show_assist_card(app);
}

}  // namespace

// Turns an internal failure text into the card's sentence. "anchor missing: Plan" becomes
// "Couldn't find the Plan box in this chart. Nothing was typed."; a text that no rule matches is
// shown whole after "Stopped: ".
std::string failure_detail(std::string_view text) {
    static constexpr std::string_view anchor = "anchor missing: ";
    if (starts_with(text, anchor))
        return fmt::format("Couldn't find the {} box in this chart. Nothing was typed.", text.substr(anchor.size()));
    // The left column is matched against the start of the text, so it must agree word for word
    // with the failure messages; a reworded message falls through to the general sentence.
    static const std::array<std::pair<std::string_view, std::string_view>, 6> rows{{
        {"Another window stayed in front of the EMR", "Another window came in front of the EMR. Nothing was typed."},
        {"A forbidden control was asked for", "That step would have pressed Save or Send, so it stopped."},
        {"The EMR window changed", "The EMR window changed, maybe to another chart. Nothing more was typed."},
        {"The chart changed during the patient check",
         "The chart changed while TAVO was checking the patient. Nothing was typed. Start again."},
        {"A recipe step would press Enter",
         "A saved step would press Enter in the chart, so it stopped. Nothing more was typed."},
        {"Stopped after ", "Stopped after 60 steps."},
    }};
    for (const auto& [prefix, shown] : rows)
        if (starts_with(text, prefix)) return std::string(shown);
    // Both ends are tested, as "No " alone would also match unrelated failures. Such a text is
    // already written for the card and goes out unchanged.
    if (starts_with(text, "No ") && ends_with(text, "Use Learn first.")) return std::string(text);
    return fmt::format("Stopped: {}", text);
}

// The phase chosen here also steers end_pass: "error" puts the detail in the log and "stop" keeps
// the patients on the card. Done with 5 steps for a flow named Note gives "Note done · 5 steps".
// The last return is for NotConfirmed, the one outcome left.
EndView outcome_view(const std::string& flow_name, const AssistOutcome& result) {
    const std::string stopped = fmt::format("{} stopped", flow_name);
    if (auto* error = std::get_if<outcome::Error>(&result)) return {"error", stopped, error->text};
    if (auto* done = std::get_if<outcome::Done>(&result))
        return {"done", fmt::format("{} done · {} steps", flow_name, done->steps),
                done->saved ? "The recipe was saved as a draft for this EMR. Review the chart before you save it."
                            : "Review the chart before you save it in the EMR."};
    if (std::holds_alternative<outcome::Stopped>(result))
        return {"stopped", stopped, "Nothing more was typed. Check the chart."};
    if (auto* failed = std::get_if<outcome::Failed>(&result)) return {"error", stopped, failure_detail(failed->text)};
    if (auto* stop = std::get_if<outcome::PatientStop>(&result)) return {"stop", stop->title, stop->detail};
    return {"stopped", fmt::format("{} cancelled", flow_name), "Not the right patient. Nothing was typed."};
}

void publish_assist_status(const App& app, const AssistStatus& status) { assist_status_sink(app)->publish(status); }

DriverPorts engine_driver_ports(const App& app) {
    DriverPorts ports;
    // The lambdas below outlive this call, so they hold their own copy of the App and not the
    // reference.
    App handle = app;
    ports.status = [handle](const json& body) {
        return assist_bridge_request(handle, "status", body, assist_status_timeout);
    };
    ports.checker = engine_patient_checker(app);
    ports.recipes = engine_recipe_store(app);
    ports.model = engine_step_model(app);
    ports.status_sink = assist_status_sink(app);
    ports.log = diag_log_sink();
    // Wrapped in a function so that input is taken when start_pass asks for it, after the patient
    // check, and not when the ports are put together. A failure is passed on as text.
    ports.open_input = [handle]() -> std::expected<std::shared_ptr<platform::InputPass>, std::string> {
        auto input = handle.desk().input().input_pass();
        if (!input) return std::unexpected(input.error());
        return std::shared_ptr<platform::InputPass>(std::move(*input));
    };
    ports.replay = replay_flow;
    ports.learn = learn_and_save;
    return ports;
}

void run_assist(const App& app, const AssistRun& run, DriverPorts ports) {
    // Declared first so that it is destroyed last: `running` stays set until end_pass has erased
    // the flow's values, and a new pass cannot start in between and lose its own.
    RunningGuard running(state<AssistState>(app));
    // Lives outside the try block, so a patient confirmed before an exception still reaches
    // end_pass.
    PassState pass;
    AssistOutcome result = outcome::Stopped{};
    try {
        result = start_pass(app, run, ports, pass);
    } catch (const std::exception& error) {
        result = outcome::Failed{error.what()};
    } catch (...) {
        result = outcome::Failed{"unknown error"};
    }
    // Has its own try because the view and the stores are written here too: a standard exception
    // is logged instead of leaving the function, and the guard still clears `running`.
    try {
        end_pass(app, run, result, pass, *ports.log);
    } catch (const std::exception& error) {
        ports.log->write(fmt::format("assist: could not end the pass: {}", error.what()));
    }
}

}  // namespace tavo::assist
