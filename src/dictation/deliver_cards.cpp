/*
 * Turns the outcome of a delivery into the card the bar shows, the status line and the time until
 * the bar reverts. The functions only build values from their arguments; showing the card is left
 * to the caller. Their main split is between text that arrived and text left on the clipboard,
 * where the card tells the user how to paste it by hand. Report cards add a second layer on top,
 * for values the user has to check.
 */
#include "dictation/deliver_cards.h"

#include <fmt/format.h>

#include "emr/fill_text.h"

namespace tavo {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t macro_detail_chars = 140;
constexpr std::string_view paste_key = "Ctrl+V";

std::string noun(DictationKind kind) { return kind == DictationKind::Clinical ? "note" : "report"; }

// Expects a first letter from a to z, as noun returns; the shift by 'a' - 'A' would turn other
// characters into wrong ones. An empty word is returned as it is.
std::string capitalised(std::string word) {
    if (!word.empty()) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

std::string copy_detail(CopyReason reason, const DeliveryTarget& target, DictationKind kind) {
    switch (reason) {
        case CopyReason::FocusChanged:
            // With no front application recorded there is no name to report as gone, so the
            // sentence starts with the instruction.
            if (!target.recorded) return fmt::format("Click where it goes and press {}.", paste_key);
            return fmt::format("{} is no longer in front. Click where it goes and press {}.", target.name, paste_key);
        case CopyReason::CannotReplace:
            return fmt::format("The last {} was changed or is not in front. Select it and press {}.", noun(kind),
                               paste_key);
        case CopyReason::NotPasted:
            return fmt::format("It did not arrive in {}. Click where it goes and press {}.", target.name, paste_key);
        // These reasons say nothing about where the focus is, so they share the short hint after
        // the switch.
        case CopyReason::NoPermission:
        case CopyReason::KeysHeld:
        case CopyReason::PasteFailed: break;
    }
    return fmt::format("Press {} to paste it.", paste_key);
}

// Zero is possible when only a guard message calls for the check, so it gets wording without a
// number. For the title "Pasted", a count of 3 gives "Pasted · 3 values to check".
std::string values_suffix(const std::string& title, std::uint64_t count) {
    if (count == 0) return title + " \u00b7 check the values";
    if (count == 1) return title + " \u00b7 1 value to check";
    return fmt::format("{} \u00b7 {} values to check", title, count);
}

}  // namespace

DeliveryTarget delivery_target(const std::optional<FrontApp>& front) {
    if (!front) return {false, "the app"};
    // A front application without a name still counts as recorded, so copy_detail can say that
    // "the app" is no longer in front.
    return {true, front->name.value_or("the app")};
}

DeliveryCard report_card(const ReportFacts& facts, const DeliveryTarget& target) {
    // Null for outcomes other than Copied, which are treated as pasted from here on.
    const auto* copied = std::get_if<Copied>(&facts.outcome);
    const std::string word = noun(facts.kind);
    DeliveryCard card;
    card.spec.phase = "done";
    if (!copied) {
        card.spec.title = "Pasted";
        card.spec.detail = fmt::format("Into {}", target.name);
        card.spec.tone = "ok";
    } else {
        card.spec.title = facts.updated ? fmt::format("Updated {} copied", word)
                                        : fmt::format("{} copied", capitalised(word));
        card.spec.detail = copy_detail(copied->reason, target, facts.kind);
        card.spec.tone = "warn";
    }
    // A copied result stays up twice as long because the user still has to read the instruction
    // and act on it.
    card.revert = copied ? 10s : 5s;

    // An empty guard message counts as none.
    const bool guarded = facts.guard_message && !facts.guard_message->empty();
    if (guarded || facts.verify_count > 0) {
        if (guarded && copied) {
            // The paste instruction stays first and the guard message is added after it, since the
            // text is not in place yet. A copied report with values to check but no guard message
            // keeps its detail unchanged.
            card.spec.detail = card.spec.detail.empty() ? *facts.guard_message
                                                        : card.spec.detail + " " + *facts.guard_message;
        } else if (!copied) {
            // For pasted text the check replaces the "Into ..." line, so the application is no
            // longer named on this card.
            card.spec.title = values_suffix(card.spec.title, facts.verify_count);
            card.spec.detail = guarded ? *facts.guard_message : std::string("Marked [verify] in the note.");
        }
        card.spec.actions.push_back("openReport");
        card.spec.tone = "warn";
        card.status = fmt::format("Last {}: check values in TAVO", word);
        // This status stays until something replaces it, unlike the ordinary ones, which clear by
        // themselves.
        card.status_auto_clear = false;
        // Returning here means a report with values to check does not offer useOriginal, even when
        // word_for_word is set.
        return card;
    }
    if (!copied && facts.word_for_word) {
        card.spec.title = fmt::format("Pasted into {}", target.name);
        card.spec.detail = *facts.word_for_word;
        card.spec.actions.push_back("useOriginal");
    }
    card.status = copied ? "Report copied" : "Report pasted";
    return card;
}

std::string macro_detail(std::string_view text) {
    std::u32string collapsed;
    // Works on code points and not bytes, so the cut below cannot split a UTF-8 character.
    for (char32_t c : to_code_points(text)) {
        if (!is_white_space(c)) {
            // Only the first white space of a run adds a space: "a", tab, newline, "b" becomes "a
            // b". A run at the very start also leaves one space.
            collapsed += c;
        } else if (collapsed.empty() || collapsed.back() != U' ') {
            collapsed += U' ';
        }
    }
    // Exactly 140 code points pass uncut; 141 are cut to 140 or fewer, and the ellipsis comes on
    // top of that.
    if (collapsed.size() <= macro_detail_chars) return to_utf8(collapsed);
    std::u32string cut = collapsed.substr(0, macro_detail_chars);
    while (!cut.empty() && cut.back() == U' ') cut.pop_back();
    return to_utf8(cut) + "\u2026";
}

// Only the inserted card offers undoMacro, as a macro that was merely copied left nothing to take
// back.
DeliveryCard macro_card(const std::string& name, const std::string& text, bool inserted, const DeliveryTarget& target) {
    if (inserted)
        return {{"inserted", "neutral", fmt::format("Inserted \u201c{}\u201d", name), macro_detail(text), {"undoMacro"}},
                "Macro inserted", true, 8s};
    return {{"inserted", "warn", fmt::format("\u201c{}\u201d copied", name),
             fmt::format("It did not arrive in {}. Click where it goes and press {}.", target.name, paste_key), {}},
            "Macro copied", true, 10s};
}

DeliveryCard undo_macro_card(UndoResult result) {
    switch (result) {
        case UndoResult::Done: return {{"done", "ok", "Macro removed", "", {}}, "", true, 5s};
        case UndoResult::Changed:
            return {{"done", "warn", "Macro not changed",
                     "The text changed after it was pasted, so TAVO left it as it is.", {}}, "", true, 8s};
        case UndoResult::Unknown: break;
    }
    // Reached for Unknown: the field could not be read, so the user is pointed to the undo key of
    // the application itself.
    return {{"done", "warn", "Macro not changed", "TAVO can't read this field. Press Ctrl+Z there to undo it.", {}},
            "", true, 8s};
}

DeliveryCard use_original_card(UndoResult result) {
    if (result == UndoResult::Done)
        return {{"done", "ok", "Pasted word for word", "What you said, as you said it.", {}}, "", true, 5s};
    // Changed and Unknown end in the same card, because in both cases the user has to select the
    // text and paste over it.
    return {{"done", "warn", "Original copied",
             fmt::format("The text changed after the paste. Select it and press {} to use what you said.", paste_key),
             {}},
            "", true, 10s};
}

DeliveryCard replace_card(const PasteOutcome& outcome) {
    // Any outcome other than Pasted gets the copied card, whatever its reason.
    if (std::holds_alternative<Pasted>(outcome)) return {{"done", "ok", "Selection replaced", "", {}}, "", true, 5s};
    return {{"done", "warn", "New text copied",
             fmt::format("The selection changed. Select it again and press {}.", paste_key), {}},
            "", true, 5s};
}

}  // namespace tavo
