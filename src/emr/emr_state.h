#pragma once
// The shared state of Send to EMR: the review window's view, the questions and page-engine
// requests waiting for an answer, and the run's busy flag. One record per program, registered
// empty at start-up and never replaced.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "emr/patient.h"
#include "platform/locked.h"
#include "platform/reply_slots.h"

namespace tavo {

// One report row of the review window.
struct EmrReviewRow {
    std::string key;                   // the note section's key
    std::string heading;               // the section heading shown
    std::string status;                // "verified", "pasted" or "copy"
    std::optional<std::string> field;  // the EMR field's label
    std::string detail;                // what happened
    bool operator==(const EmrReviewRow&) const = default;
};

// The view of the `emr-review` window, sent whole as `emr-state`. Empty at start: every text
// empty, no rows, no patients, elapsed 0.
struct EmrReview {
    std::string phase;  // which screen; empty or "working" shows progress
    std::string title;
    std::string detail;
    std::optional<ScreenPatient> screenPatient;
    std::optional<Patient> expectedPatient;
    std::vector<EmrReviewRow> rows;
    std::string undoHint;
    std::uint64_t elapsedMs = 0;
    bool operator==(const EmrReview&) const = default;
};

// Texts of the sections that were not verified, for the review window's copy action, and
// when they were stored (none until the first report).
struct KeptTexts {
    std::unordered_map<std::string, std::string> texts;
    std::optional<std::chrono::steady_clock::time_point> stored_at;
};

// What a page-engine request hands back to its waiting thread: the engine's JSON result or
// its error text. Send to EMR and EMR Assist share the envelope.
using BridgeReply = std::expected<nlohmann::json, std::string>;
using PendingReplies = platform::ReplySlots<BridgeReply>;

// The clinician's yes/no answer to the question on screen: the run files the sending end and
// waits on the other; the review window's answer takes it out, so it is answered once.
using DecisionSender = platform::OneShotSender<bool>;

struct EmrState {
    platform::Locked<EmrReview> review;
    // The visit the next run asks the engine for; none means the latest finished visit.
    platform::Locked<std::optional<std::string>> send_visit_id;
    // The confirmed patient of a note, by note key ("visit:{}" or "note:{}").
    platform::Locked<std::unordered_map<std::string, Patient>> expected_patients;
    platform::Locked<std::optional<DecisionSender>> pending_decision;
    platform::Locked<KeptTexts> kept_texts;
    PendingReplies pending_replies;
    // A request takes the value before the increment, so the first request has id 1.
    std::atomic<std::uint64_t> next_request_id{1};
    // A run is active; set by swapping, cleared by the run thread at its end.
    std::atomic<bool> busy{false};
    // The newest choose watch; an older watch that sees another value stops without acting.
    std::atomic<std::uint64_t> choose_watch{0};
};

}  // namespace tavo
