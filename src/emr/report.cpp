#include "emr/report.h"

#include <algorithm>

#include <fmt/format.h>

#include "emr/review_window.h"

namespace tavo {

FieldResults field_results(const std::vector<SendSection>& sections, const std::vector<Target>& located,
                           const std::vector<FillTarget>& fill_targets, const std::vector<FillResult>& fill_results,
                           const ReadBackVerdicts& read_back, const ScreenshotVerdicts& screenshot,
                           bool strip_headings) {
    (void)sections, (void)located, (void)fill_targets, (void)fill_results, (void)read_back, (void)screenshot,
        (void)strip_headings;
    return {};
}

std::size_t verified_count(const std::vector<EmrReviewRow>& rows) {
    return static_cast<std::size_t>(std::ranges::count(rows, std::string("verified"), &EmrReviewRow::status));
}

CheckCounts check_counts(const ReadBackVerdicts& read_back, const ScreenshotVerdicts& screenshot) {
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
    view.title = verified == rows.size() ? std::string("Note placed in the chart")
                                         : fmt::format("{} of {} sections placed", verified, rows.size());
    view.detail = "Nothing was saved or signed. Review it in the EMR, then sign there.";
    view.rows = rows;
    view.undoHint = undo_hint;
    view.screenPatient = screen_patient;
    view.elapsedMs = elapsed > 0 ? static_cast<std::uint64_t>(elapsed) : 0;
    write_emr_review(app, [&view](EmrReview& current) { current = view; }, ShowCard::Yes);
}

}  // namespace tavo
