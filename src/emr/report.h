#pragma once
// The report of a Send to EMR run: one row per note section with its status text, the texts
// kept for the Copy buttons, and the report screen.
#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "emr/emr_state.h"
#include "emr/fill_result.h"
#include "emr/locate_records.h"
#include "emr/read_back.h"
#include "emr/verify.h"
#include "shell/app.h"

namespace tavo {

struct FieldResults {
    std::vector<EmrReviewRow> rows;                           // in note order
    std::unordered_map<std::string, std::string> kept_texts;  // rows not verified: key to text
};

// `located` is the locate answer's targets; `fill_targets` and `fill_results` the plan and the
// fill's outcomes (same order). A section that is the second key of a shared target takes
// that target's verdicts.
FieldResults field_results(const std::vector<SendSection>& sections, const std::vector<Target>& located,
                           const std::vector<FillTarget>& fill_targets, const std::vector<FillResult>& fill_results,
                           const ReadBackVerdicts& read_back, const ScreenshotVerdicts& screenshot,
                           bool strip_headings);

// Rows with the status "verified".
std::size_t verified_count(const std::vector<EmrReviewRow>& rows);

// For "emr: checked {} by reading the box, {} on a screenshot, {} misplaced".
struct CheckCounts {
    std::size_t read_back = 0;
    std::size_t screenshot = 0;
    std::size_t misplaced = 0;  // read-back verdicts "elsewhere"
    bool operator==(const CheckCounts&) const = default;
};
CheckCounts check_counts(const ReadBackVerdicts& read_back, const ScreenshotVerdicts& screenshot);

// Replaces the review view with the report (phase "review") and shows the card.
void show_report(const App& app, const std::vector<EmrReviewRow>& rows, std::size_t verified,
                 const ScreenPatient& screen_patient, const std::string& undo_hint,
                 std::chrono::steady_clock::time_point started);

}  // namespace tavo
