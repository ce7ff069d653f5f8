#pragma once
// The shared state of EMR Assist: the `emr-assist` window's view, the flows cache, the values
// and context received per flow, the patient question and page-engine requests waiting for an
// answer, and the stop and running flags. One record per program, registered empty.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "emr/emr_state.h"
#include "emr/patient.h"
#include "platform/locked.h"
#include "platform/reply_slots.h"

namespace tavo {

// A drop-down list that a flow sets.
struct SelectField {
    std::string placeholder;  // the name of the value to choose
    std::string label;        // the drop-down's label on screen
    bool operator==(const SelectField&) const = default;
};

// A task EMR Assist can do in the chosen EMR product.
struct Flow {
    std::string id;
    std::string name;
    std::vector<std::string> fields;        // display names of the fields it fills
    std::vector<std::string> placeholders;  // names of the values it types
    std::vector<SelectField> selects;
    bool operator==(const Flow&) const = default;
};

// One flow offered in the pick phase.
struct FlowChoice {
    std::string id;
    std::string name;
    std::vector<std::string> fields;
    std::vector<std::string> placeholders;  // plain ones, then those of its selects
    bool operator==(const FlowChoice&) const = default;
};

// What the web application says about the values of a flow. The empty context has neither.
struct AssistContext {
    std::optional<std::string> visitId;
    std::optional<Patient> patient;
    bool operator==(const AssistContext&) const = default;
};

// The view of the `emr-assist` window, sent whole as `assist-state`. Field names are its JSON
// keys, in its key order. At start every text is empty, step 0, no total, flows or patients.
struct AssistView {
    std::string phase;  // empty until the window is first opened
    std::string mode;   // "run" or "learn"
    std::string flow;   // the name of the flow being run or learned
    std::string title;
    std::string detail;
    std::uint64_t step = 0;
    std::optional<std::uint64_t> total;  // steps of the recipe replayed; absent otherwise
    std::vector<FlowChoice> flows;
    std::optional<ScreenPatient> screenPatient;
    std::optional<Patient> expectedPatient;
    bool operator==(const AssistView&) const = default;
};

// The flows last loaded from the service and the EMR product they are for.
struct FlowsCache {
    std::string emr;
    std::vector<Flow> flows;
};

// Placeholder name -> value.
using FlowValues = std::unordered_map<std::string, std::string>;

struct AssistState {
    // Shared with the running driver, which keeps its own reference.
    const std::shared_ptr<std::atomic<bool>> stop_flag = std::make_shared<std::atomic<bool>>(false);
    platform::Locked<AssistView> view;
    platform::Locked<std::unordered_map<std::string, FlowValues>> flow_values;     // by flow id
    platform::Locked<std::unordered_map<std::string, AssistContext>> flow_contexts;  // by flow id
    platform::Locked<std::optional<DecisionSender>> pending_question;
    platform::Locked<std::optional<FlowsCache>> flows_cache;
    PendingReplies pending_replies;
    // Separate from Send to EMR's counter: the first Assist request has id 1 too.
    std::atomic<std::uint64_t> next_request_id{1};
    // A run or learn pass is active; swapped to true by the starter, cleared by the driver.
    std::atomic<bool> running{false};
    // Openings of the card, counted while `view` is locked; a flows loader writes the view only
    // while its opening is the newest (read under the same lock).
    std::atomic<std::uint64_t> openings{0};
};

}  // namespace tavo
