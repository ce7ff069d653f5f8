#pragma once
// The bar cards and status lines that end a delivery, on what the delivery found.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dictation/deliver_undo.h"
#include "dictation/ptt_state.h"
#include "emr/paste_outcome.h"

namespace tavo {

// The application a result was meant for, as the cards name it.
struct DeliveryTarget {
    bool recorded = false;   // a front application was noted at the start
    std::string name;        // its name, or "the app"
};
DeliveryTarget delivery_target(const std::optional<FrontApp>& front);

// A card, the status line it sets, and when the bar goes back to ready.
struct DeliveryCard {
    CardSpec spec;
    std::string status;
    bool status_auto_clear = true;
    std::chrono::seconds revert{5};
};

struct ReportFacts {
    PasteOutcome outcome;
    bool updated = false;
    std::optional<std::string> guard_message = std::nullopt;
    std::uint64_t verify_count = 0;
    // The cleanup text when a Smart report was pasted with its words as said kept.
    std::optional<std::string> word_for_word = std::nullopt;
    DictationKind kind = DictationKind::Radiology;
};

DeliveryCard report_card(const ReportFacts& facts, const DeliveryTarget& target);
DeliveryCard macro_card(const std::string& name, const std::string& text, bool inserted, const DeliveryTarget& target);
DeliveryCard undo_macro_card(UndoResult result);
DeliveryCard use_original_card(UndoResult result);
DeliveryCard replace_card(const PasteOutcome& outcome);

// Whitespace runs as one space, cut after 140 code points with the trailing space trimmed and
// "…" added.
std::string macro_detail(std::string_view text);

}  // namespace tavo
