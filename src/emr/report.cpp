/*
 * Turns the outcome of a fill run into the rows of the review card. For each note section,
 * field_results looks up the located field, the fill target that carries the section's key and
 * that target's result, and from these picks the status copy, pasted or verified. Sections that
 * are not verified also leave their text behind for copying by hand. show_report then replaces the
 * whole review view with the rows and a title drawn from the verified count.
 */
#include "emr/report.h"

#include <algorithm>

#include <fmt/format.h>

#include "emr/review_window.h"
#include "emr/sections.h"

namespace tavo {

namespace {

// A label made of blanks counts as absent, which lets field_results fall back to the other label.
bool has_text(const std::optional<std::string>& label) { return label && !trim_note_space(*label).empty(); }

// A section that was not located, one without a reason and one with a reason not listed here all
// end in the last sentence.
std::string unplaced_detail(const Target* located) {
    const std::string reason = located && located->reason ? *located->reason : std::string();
    if (reason == "OUTSIDE_IMAGE") return "Field not fully visible";
    if (reason == "LOW_CONFIDENCE") return "Field not certain";
    if (reason == "NOT_TEXT_FIELD") return "No text box for it";
    return "No matching field";
}

struct Status {
    std::string status;
    std::string detail;
};

// A read-back verdict takes precedence: the screenshot is consulted when the key has no read-back
// entry. Only Whole and Landed give "verified"; a key found in neither map is reported as pasted
// but not checked.
Status pasted_status(const std::string& key, const ReadBackVerdicts& read_back, const ScreenshotVerdicts& screenshot) {
    if (auto it = read_back.find(key); it != read_back.end()) {
        switch (it->second.kind) {
            case ReadBackVerdict::Kind::Whole: return {"verified", "Pasted and checked"};
            case ReadBackVerdict::Kind::CutOff: return {"pasted", "Pasted, but cut off: check the box"};
            case ReadBackVerdict::Kind::Elsewhere:
                return {"pasted", fmt::format("Went into the {} box instead: move it", it->second.other_box)};
            case ReadBackVerdict::Kind::Missing: return {"pasted", "Pasted, but not in the field: check it"};
        }
    }
    if (auto it = screenshot.find(key); it != screenshot.end()) {
        switch (it->second) {
            case ScreenVerdict::Landed: return {"verified", "Pasted and checked"};
            case ScreenVerdict::CutOff: return {"pasted", "Pasted, but cut off: check the box"};
            case ScreenVerdict::PartlyVisible: return {"pasted", "Pasted; only part is visible: scroll and check the box"};
            case ScreenVerdict::NotSeen: return {"pasted", "Pasted, but not seen in the field: check it"};
        }
    }
    return {"pasted", "Pasted, not checked"};
}

}  // namespace

FieldResults field_results(const std::vector<SendSection>& sections, const std::vector<Target>& located,
                           const std::vector<FillTarget>& fill_targets, const std::vector<FillResult>& fill_results,
                           const ReadBackVerdicts& read_back, const ScreenshotVerdicts& screenshot,
                           bool strip_headings) {
    FieldResults out;
    for (const SendSection& section : sections) {
        auto loc = std::ranges::find(located, section.key, &Target::key);
        const Target* located_target = loc == located.end() ? nullptr : &*loc;
        // One target can carry the keys of several sections, so the search looks inside each key
        // list.
        auto fill = std::ranges::find_if(fill_targets, [&](const FillTarget& t) {
            return std::ranges::find(t.keys, section.key) != t.keys.end();
        });
        const FillTarget* target = fill == fill_targets.end() ? nullptr : &*fill;
        const FillResult* result = nullptr;
        if (target) {
            // Matched by the whole key list and not by position, so a target without a result
            // finds nothing instead of taking a neighbour's outcome.
            auto it = std::ranges::find(fill_results, target->keys, &FillResult::keys);
            if (it != fill_results.end()) result = &*it;
        }

        EmrReviewRow row;
        row.key = section.key;
        row.heading = section.label;
        // The fill target's label comes first; the located field's label serves sections that have
        // no target or a blank label there. If neither has text, row.field is left unset.
        if (target && has_text(target->fieldLabel)) {
            row.field = target->fieldLabel;
        } else if (located_target && has_text(located_target->fieldLabel)) {
            row.field = located_target->fieldLabel;
        }
        Status status;
        if (!target || !result) {
            status = {"copy", unplaced_detail(located_target)};
        } else if (result->outcome) {
            // An outcome is itself the sentence to show, and the section stays one to copy by
            // hand. Only without an outcome do the verdicts count.
            status = {"copy", *result->outcome};
        } else {
            // Verdicts are looked up under the target's first key: with keys {a, b}, the row for b
            // shows the verdict stored for a. The list cannot be empty here, because section.key
            // was found in it above.
            status = pasted_status(target->keys.front(), read_back, screenshot);
        }
        row.status = std::move(status.status);
        row.detail = std::move(status.detail);
        // Has to come before the row is moved into out.rows, since it reads row.status.
        if (row.status != "verified")
            out.kept_texts[section.key] = strip_headings ? section.text : section.text_with_heading;
        out.rows.push_back(std::move(row));
    }
    return out;
}

std::size_t verified_count(const std::vector<EmrReviewRow>& rows) {
    return static_cast<std::size_t>(std::ranges::count(rows, std::string("verified"), &EmrReviewRow::status));
}

CheckCounts check_counts(const ReadBackVerdicts& read_back, const ScreenshotVerdicts& screenshot) {
    // The initialisers follow the field order of CheckCounts. A key that was checked both ways
    // counts in both totals.
    CheckCounts counts{read_back.size(), screenshot.size(), 0};
    for (const auto& [key, verdict] : read_back)
        if (verdict.kind == ReadBackVerdict::Kind::Elsewhere) ++counts.misplaced;
    return counts;
}

void show_report(const App& app, const std::vector<EmrReviewRow>& rows, std::size_t verified,
                 const ScreenPatient& screen_patient, const std::string& undo_hint,
                 std::chrono::steady_clock::time_point started) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    EmrReview view;
    view.phase = "review";
    // With 3 of 5 rows verified the title reads "3 of 5 sections placed".
    view.title = verified == rows.size() ? std::string("Note placed in the chart")
                                         : fmt::format("{} of {} sections placed", verified, rows.size());
    view.detail = "Nothing was saved or signed. Review it in the EMR, then sign there.";
    view.rows = rows;
    view.undoHint = undo_hint;
    view.screenPatient = screen_patient;
    // The cast to unsigned would turn a negative count into a huge number, so anything below zero
    // becomes 0.
    view.elapsedMs = elapsed > 0 ? static_cast<std::uint64_t>(elapsed) : 0;
    // Assigns the complete view, so fields not set above, such as expectedPatient, go back to
    // their defaults.
    write_emr_review(app, [&view](EmrReview& current) { current = view; }, ShowCard::Yes);
}

}  // namespace tavo
