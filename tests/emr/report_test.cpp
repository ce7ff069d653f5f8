// The report of a run: every row the checks can give, the kept texts, the counts, the
// screens of the review card, the bar out of the way while filling, and the clipboard lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "emr/clipboard_paste.h"
#include "emr/emr_state.h"
#include "emr/fill.h"
#include "emr/paste_lock.h"
#include "emr/report.h"
#include "fakes/fake_app.h"

namespace {

using tavo::ReadBackVerdict;
using tavo::ScreenVerdict;

// Checks a chart-filling run from its verdicts to what the user sees: report rows, kept texts, the
// review card's wording, the program's own windows and the clipboard lock. ReportScene builds the
// sections, targets, results and verdicts that field_results joins, and the outcome is compared
// with a table of RowCase entries in section order. The later tests run on a FakeApp whose posted
// jobs wait until the test's thread, which acts as the main thread, runs them. Code that must run
// off that thread therefore goes to a worker while the test keeps pumping jobs.
struct RowCase {
    std::string key;
    std::string status;
    std::optional<std::string> field;
    std::string detail;
};

// One section per case; the plan, the fill's outcomes and the verdicts that lead to it.
struct ReportScene {
    std::vector<tavo::SendSection> sections;
    std::vector<tavo::Target> located;
    std::vector<tavo::FillTarget> targets;
    std::vector<tavo::FillResult> results;
    tavo::ReadBackVerdicts read_back;
    tavo::ScreenshotVerdicts screenshot;

    // Every part is derived from the key, so the expected table can name just the key: "cut" gives
    // the heading "Heading cut" and the text "text of cut".
    void section(const std::string& key) {
        sections.push_back({key, "Heading " + key, "text of " + key, "Heading " + key + "\ntext of " + key});
    }
    // Adds a section whose target was judged but not filled. Nothing goes into targets or results,
    // so its row has to come from the located entry alone.
    void unplaced(const std::string& key, std::optional<std::string> reason, std::optional<std::string> label = {}) {
        section(key);
        tavo::Target t;
        t.key = key;
        t.action = "copy";
        t.reason = std::move(reason);
        t.fieldLabel = std::move(label);
        located.push_back(t);
    }
    // One call is one box on the screen, even when several sections share it. Targets and results
    // grow together, so the same index in both means the same paste. An empty outcome is a paste
    // that went through; a text is the reason it did not.
    void filled(std::vector<std::string> keys, std::optional<std::string> outcome,
                std::optional<std::string> label = "Box " + std::string("x")) {
        for (const auto& key : keys) section(key);
        tavo::FillTarget t;
        t.keys = keys;
        t.text = "text";
        t.fieldLabel = std::move(label);
        targets.push_back(t);
        results.push_back({keys, std::move(outcome), nullptr});
    }
};

TEST(FieldResults, EveryRowOfTheReport) {
    ReportScene s;
    s.unplaced("outside", "OUTSIDE_IMAGE");
    s.unplaced("unsure", "LOW_CONFIDENCE", "Located label");
    s.unplaced("no-box", "NOT_TEXT_FIELD");
    s.unplaced("not-found", "NOT_FOUND");
    s.unplaced("no-reason", std::nullopt);
    // Has a section but no located entry at all, and must still get a row, with the same wording
    // as a field that was not found.
    s.section("never-located");
    // The outcome text is shown to the user word for word, and the status falls back to "copy".
    s.filled({"stopped"}, "The EMR window moved, so nothing more was pasted.");
    s.filled({"whole"}, std::nullopt, "Plan");
    s.filled({"cut"}, std::nullopt);
    s.filled({"elsewhere"}, std::nullopt);
    s.filled({"missing"}, std::nullopt);
    s.filled({"seen"}, std::nullopt);
    s.filled({"shot-cut"}, std::nullopt);
    s.filled({"part-visible"}, std::nullopt);
    s.filled({"not-seen"}, std::nullopt);
    // Neither verdict map mentions this key, so the paste counts as done but unchecked. The
    // missing label must stay empty in the row.
    s.filled({"unchecked"}, std::nullopt, std::nullopt);
    // Two sections in one box: the read-back verdict is filed under the first key, yet both rows
    // must report the cut-off.
    s.filled({"shared-first", "shared-second"}, std::nullopt);
    s.filled({"both"}, std::nullopt);
    s.read_back = {{"whole", {ReadBackVerdict::Kind::Whole, {}}},
                   {"cut", {ReadBackVerdict::Kind::CutOff, {}}},
                   {"elsewhere", {ReadBackVerdict::Kind::Elsewhere, "Plan"}},
                   {"missing", {ReadBackVerdict::Kind::Missing, {}}},
                   {"shared-first", {ReadBackVerdict::Kind::CutOff, {}}},
                   {"both", {ReadBackVerdict::Kind::Missing, {}}}};
    s.screenshot = {{"seen", ScreenVerdict::Landed},         {"shot-cut", ScreenVerdict::CutOff},
                    {"part-visible", ScreenVerdict::PartlyVisible}, {"not-seen", ScreenVerdict::NotSeen},
                    // Read back already: the picture's verdict changes nothing.
                    {"both", ScreenVerdict::Landed},
                    // A key nobody asked about, and a shared target's second key.
                    {"ghost", ScreenVerdict::Landed},          {"shared-second", ScreenVerdict::Landed}};

    const std::optional<std::string> box = "Box x";
    // Rows are compared by index, so this list must keep the order in which the scene's sections
    // were added above.
    const std::vector<RowCase> expected = {
        {"outside", "copy", std::nullopt, "Field not fully visible"},
        {"unsure", "copy", "Located label", "Field not certain"},
        {"no-box", "copy", std::nullopt, "No text box for it"},
        {"not-found", "copy", std::nullopt, "No matching field"},
        {"no-reason", "copy", std::nullopt, "No matching field"},
        {"never-located", "copy", std::nullopt, "No matching field"},
        {"stopped", "copy", box, "The EMR window moved, so nothing more was pasted."},
        {"whole", "verified", "Plan", "Pasted and checked"},
        {"cut", "pasted", box, "Pasted, but cut off: check the box"},
        {"elsewhere", "pasted", box, "Went into the Plan box instead: move it"},
        {"missing", "pasted", box, "Pasted, but not in the field: check it"},
        {"seen", "verified", box, "Pasted and checked"},
        {"shot-cut", "pasted", box, "Pasted, but cut off: check the box"},
        {"part-visible", "pasted", box, "Pasted; only part is visible: scroll and check the box"},
        {"not-seen", "pasted", box, "Pasted, but not seen in the field: check it"},
        {"unchecked", "pasted", std::nullopt, "Pasted, not checked"},
        {"shared-first", "pasted", box, "Pasted, but cut off: check the box"},
        {"shared-second", "pasted", box, "Pasted, but cut off: check the box"},
        {"both", "pasted", box, "Pasted, but not in the field: check it"},
    };

    // The flag changes just the form of the kept texts; the rows must come out the same in both
    // passes.
    for (bool strip : {true, false}) {
        const auto out = tavo::field_results(s.sections, s.located, s.targets, s.results, s.read_back, s.screenshot,
                                             strip);
        // Stops here on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(out.rows.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto& row = out.rows[i];
            const auto& want = expected[i];
            EXPECT_EQ(row.key, want.key);
            EXPECT_EQ(row.heading, "Heading " + want.key);
            EXPECT_EQ(row.status, want.status) << want.key;
            EXPECT_EQ(row.field, want.field) << want.key;
            EXPECT_EQ(row.detail, want.detail) << want.key;
            // Kept for the Copy button unless verified, with or without its heading by the flag.
            auto kept = out.kept_texts.find(want.key);
            if (want.status == "verified") {
                EXPECT_EQ(kept, out.kept_texts.end()) << want.key;
            } else {
                ASSERT_NE(kept, out.kept_texts.end()) << want.key;
                // The end iterator was ruled out just above, so the lookup can be read. Index i
                // also fits the sections, since a row exists for each one in the same order.
                EXPECT_EQ(kept->second, strip ? s.sections[i].text : s.sections[i].text_with_heading);
            }
        }
        // The two are "whole", confirmed by the read-back, and "seen", confirmed by the picture.
        EXPECT_EQ(tavo::verified_count(out.rows), 2u);
    }
    // Takes the verdict maps without the sections, so entries that shape no row count too: the
    // read-back map holds 6 and the screenshot map holds 7, "ghost" and "shared-second" included.
    EXPECT_EQ(tavo::check_counts(s.read_back, s.screenshot), (tavo::CheckCounts{6, 7, 1}));
}

// The state has to be managed before any call that looks it up, hence in the constructor.
struct ScreenScene {
    fakes::FakeApp fake;
    ScreenScene() { fake.fw.states().manage(std::make_unique<tavo::EmrState>()); }
    tavo::EmrReview view() { return tavo::state<tavo::EmrState>(fake.app).review.get(); }
    // A window that was not shown yet reads as 0, because the map's subscript adds a zero entry.
    int shown() { return fake.fw.shows_without_activation["emr-review"]; }
};

TEST(ReportScreens, FillingAndCheckingShowTheCardWithoutFocus) {
    ScreenScene scene;
    tavo::show_filling(scene.fake.app, 1);
    EXPECT_EQ(scene.view().phase, "working");
    EXPECT_EQ(scene.view().title, "Filling 1 field…");
    EXPECT_EQ(scene.view().detail, "Hands off the mouse for a moment");
    tavo::show_filling(scene.fake.app, 4);
    EXPECT_EQ(scene.view().title, "Filling 4 fields…");
    tavo::show_checking(scene.fake.app);
    EXPECT_EQ(scene.view().title, "Checking the fields…");
    EXPECT_EQ(scene.view().phase, "working");
    EXPECT_EQ(scene.view().detail, "Hands off the mouse for a moment");
    // Each of the three calls above shows the card again, even though it is already up.
    EXPECT_EQ(scene.shown(), 3);
}

TEST(ReportScreens, BothReportTitles) {
    ScreenScene scene;
    const tavo::EmrReviewRow verified{"a", "A", "verified", std::nullopt, "Pasted and checked"};
    const tavo::EmrReviewRow copy{"b", "B", "copy", std::nullopt, "No matching field"};
    tavo::ScreenPatient patient;
    patient.name = "J. Doe";
    // A start in the past gives a known elapsed time without sleeping: at least 2500 ms.
    const auto started = std::chrono::steady_clock::now() - std::chrono::milliseconds(2500);

    // Two of the three rows are verified and one is left to copy, which selects the "2 of 3"
    // title.
    tavo::show_report(scene.fake.app, {verified, copy, verified}, 2, patient, "To undo, click a field and press Ctrl+Z.",
                      started);
    auto view = scene.view();
    EXPECT_EQ(view.phase, "review");
    EXPECT_EQ(view.title, "2 of 3 sections placed");
    EXPECT_EQ(view.detail, "Nothing was saved or signed. Review it in the EMR, then sign there.");
    EXPECT_EQ(view.rows.size(), 3u);
    EXPECT_EQ(view.undoHint, "To undo, click a field and press Ctrl+Z.");
    EXPECT_EQ(view.screenPatient, patient);
    EXPECT_EQ(view.expectedPatient, std::nullopt);
    EXPECT_GE(view.elapsedMs, 2500u);
    // A loose upper bound that leaves room for a slow machine but still catches a wrong unit or
    // starting point.
    EXPECT_LT(view.elapsedMs, 60000u);

    // With both sections placed the title changes to the complete form.
    tavo::show_report(scene.fake.app, {verified, verified}, 2, {}, "", std::chrono::steady_clock::now());
    EXPECT_EQ(scene.view().title, "Note placed in the chart");
    // The earlier patient is replaced by an empty one. The view still holds a patient value: an
    // empty optional would not compare equal here.
    EXPECT_EQ(scene.view().screenPatient, tavo::ScreenPatient{});
}

// hide_own_windows runs from a worker; the test's thread is the main thread and runs its jobs.
template <class F>
auto on_worker(fakes::FakeApp& fake, F work) {
    // An optional lets the result type do without a default constructor. The worker fills it, and
    // this thread reads it after the join.
    std::optional<decltype(work())> out;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // The result is stored before the flag is raised, so the loop below cannot end while it is
        // still missing.
        out.emplace(work());
        done = true;
    });
    // Joining straight away could hang: work that waits for a main-thread job needs this thread to
    // keep running the queue.
    while (!done) {
        fake.fw.run_posted();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    return std::move(*out);
}

TEST(OwnWindows, HiddenWhileFillingAndShownAgainInOrderWithoutFocus) {
    fakes::FakeApp fake;
    fake.add_window("dictation-guide", true);
    (void)fake.fw.show_without_activation("ptt-hud");
    // Drops the show made during setup, so the counts at the end belong to the guard alone.
    fake.fw.shows_without_activation.clear();
    {
        // The guard is moved out of the worker and lives until the end of this block, which is
        // what brings the windows back.
        auto guard = on_worker(fake, [&] { return tavo::hide_own_windows(fake.app); });
        EXPECT_EQ(guard.hidden(), (std::vector<std::string>{"ptt-hud", "dictation-guide"}));
        EXPECT_FALSE(*fake.fw.window_visible("ptt-hud"));
        EXPECT_FALSE(*fake.fw.window_visible("dictation-guide"));
        const auto lines = fake.lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "emr: hid 2 own window(s) while filling"), lines.end());
    }
    // The guard is gone by now; this runs whatever it left for the main thread before the shows
    // are counted.
    fake.fw.run_posted();
    EXPECT_EQ(fake.fw.shows_without_activation["ptt-hud"], 1);
    EXPECT_EQ(fake.fw.shows_without_activation["dictation-guide"], 1);
}

TEST(OwnWindows, AFailingVisibilityQueryLeavesTheWindowsAlone) {
    fakes::FakeApp fake;
    fake.add_window("dictation-guide", true);
    fake.fw.fail_visibility = true;
    {
        auto guard = on_worker(fake, [&] { return tavo::hide_own_windows(fake.app); });
        EXPECT_TRUE(guard.hidden().empty());
    }
    // The failure is switched off again so that the test's own visibility query below gets an
    // answer.
    fake.fw.fail_visibility = false;
    fake.fw.run_posted();
    EXPECT_TRUE(*fake.fw.window_visible("dictation-guide"));
    // A window that was not hidden must not be shown again either, as that would raise the count
    // here.
    EXPECT_TRUE(fake.fw.shows_without_activation.empty());
    for (const auto& line : fake.lines()) EXPECT_EQ(line.find("own window"), std::string::npos) << line;
}

TEST(PasteLock, AClipboardPasteDuringAFillWaitsForTheRestore) {
    fakes::FakeApp fake;
    auto& clip = fake.desk.clip;
    clip.copy_text_elsewhere("the user's copy");
    std::atomic<bool> fill_holds{false};
    std::atomic<bool> restored{false};
    std::atomic<bool> paste_done{false};
    std::atomic<bool> wrote_before_restore{false};

    // The run: the lock from saving the clipboard to restoring it.
    std::thread run([&] {
        // The lock lasts until the lambda returns, after the restored flag is set, so a paste that
        // waited for it finds the flag already true.
        auto lock = tavo::take_paste_lock(fake.app);
        ASSERT_TRUE(lock.has_value());
        fill_holds = true;
        // Leaves time for a paste that ignored the lock to write and be noticed by the loop below.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        restored = true;
    });
    while (!fill_holds) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A dictation result meanwhile.
    std::thread paste([&] {
        (void)tavo::clipboard_paste(fake.app, "dictated", std::chrono::milliseconds(0), {});
        paste_done = true;
    });
    const auto writes_at_start = clip.writes().size();
    while (!paste_done) {
        if (!restored && clip.writes().size() != writes_at_start) wrote_before_restore = true;
        // The paste runs on its own thread, so any job it posts to the main thread needs this loop
        // to go on.
        fake.fw.run_posted();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run.join();
    paste.join();
    EXPECT_FALSE(wrote_before_restore);
    // The write must come in the end: a paste that simply gave up would pass the check above.
    EXPECT_GT(clip.writes().size(), writes_at_start);
}

TEST(PasteLock, NeverOnTheMainThreadNorNested) {
    fakes::FakeApp fake;
    // On the main thread the call returns empty at once instead of waiting.
    EXPECT_FALSE(tavo::take_paste_lock(fake.app).has_value());
    std::thread worker([&] {
        auto first = tavo::try_paste_lock(fake.app);
        EXPECT_TRUE(first.has_value());
        // The same thread asks again while it holds the lock. Both the trying and the taking form
        // must refuse, since waiting for itself would never end.
        EXPECT_FALSE(tavo::try_paste_lock(fake.app).has_value());
        EXPECT_FALSE(tavo::take_paste_lock(fake.app).has_value());
        // Gives the lock up before the holder goes out of scope, and the held query must reflect
        // that straight away.
        first->release();
        EXPECT_FALSE(tavo::paste_lock_held());
    });
    worker.join();
}

}  // namespace
