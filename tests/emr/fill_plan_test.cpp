// The fill plan over the edge cases of located targets, and the log lines and screens of the
// locate step.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "emr/emr_state.h"
#include "emr/engine_requests.h"
#include "emr/review_window.h"
#include "emr/fill_plan.h"
#include "emr/locate.h"
#include "fakes/fake_app.h"

namespace tavo {
namespace {

// Checks the pure steps around locating EMR fields and the card they feed. The note below and
// hand-built targets go through `plan_fill`, which pairs sections with boxes, while
// `sections_json` and `locate_body` build the request and `stop_reason_text` turns stop codes into
// wording. These tests need no application state. The `LocateScreens` tests do: they drive
// `show_stop` and `ask_patient` on a fake app, then read the result back from the shared
// `EmrState` and from the events sent to the card. The last test compares the log lines whole, so
// a change of wording, rounding or masking shows up there.
const std::vector<SendSection> note = {
    {"subjective", "Subjective", "Cough for 3 days.", "Subjective:\nCough for 3 days.  "},
    {"objective", "Objective", "Chest clear.", "Objective:\nChest clear."},
    {"assessment", "Assessment", "Viral URTI.", "Assessment:\nViral URTI."},
    {"plan", "Plan", "Fluids.", "Plan:\nFluids."},
};

// Builds a target with action "paste", no reason, the label "Field" and confidence 0.9, so a case
// spells out just what it varies. Passing `std::nullopt` as the box or the click makes a target
// that cannot be filled.
Target paste(std::string key, std::optional<EmrBox> box, std::optional<Point> click = Point{5, 5},
             std::string kind = "multi_line", bool existing = false) {
    return Target{std::move(key), "paste", std::nullopt, "Field", std::move(kind), box, click, existing, 0.9};
}

// The part of a `FillTarget` the table compares. Box, click, label and the existing-text flag are
// left out, so a mistake in those passes the table and is caught by
// `CopiesTheTargetsBoxClickAndLabel`.
struct Planned {
    std::vector<std::string> keys;
    std::string text;
    bool multiLine;
    bool operator==(const Planned&) const = default;
};

std::vector<Planned> planned(const std::vector<FillTarget>& plan) {
    std::vector<Planned> out;
    for (const FillTarget& t : plan) out.push_back({t.keys, t.text, t.multiLine});
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `Planned`; otherwise a failure prints raw bytes. `PrintToString` shows line feeds as escapes,
// which makes a leading or doubled one visible.
void PrintTo(const Planned& p, std::ostream* os) {
    *os << "{";
    for (const auto& k : p.keys) *os << k << " ";
    *os << "| " << testing::PrintToString(p.text) << " | " << p.multiLine << "}";
}

TEST(PlanFill, EdgeCases) {
    // The four boxes are 100 high and start 300 apart, so no two of them overlap. A join in the
    // table can come only from the boxes written out in the rows themselves.
    const EmrBox a{0, 0, 100, 100};
    const EmrBox b{0, 300, 100, 100};
    const EmrBox c{0, 600, 100, 100};
    const EmrBox d{0, 900, 100, 100};
    struct Case {
        const char* name;
        std::vector<Target> targets;
        // Chooses the bare section text when true and the text with its heading when false.
        // Sections joined on one box keep their headings either way, since the reader could not
        // tell them apart otherwise.
        bool strip;
        std::vector<Planned> plan;
    };
    // The first row lists its targets out of order and expects the order of the note. The overlap
    // rows put a smaller box wholly inside `a`: 7000 shared of 10000 covered in total gives 0.7
    // and joins, 6000 of 10000 gives 0.6 and does not. Measured against the smaller box, both
    // would give 1 and join. Where a key has several paste targets, the first decides, even when
    // it lacks a box or click and the section is therefore dropped.
    const Case cases[] = {
        {"each section on its own field, headings stripped",
         {paste("plan", d), paste("subjective", a), paste("objective", b), paste("assessment", c)},
         true,
         {{{"subjective"}, "Cough for 3 days.", true},
          {{"objective"}, "Chest clear.", true},
          {{"assessment"}, "Viral URTI.", true},
          {{"plan"}, "Fluids.", true}}},
        {"headings kept: trimmed text with its heading",
         {paste("subjective", a)},
         false,
         {{{"subjective"}, "Subjective:\nCough for 3 days.", true}}},
        {"overlap 0.7 joins, headings kept even when stripped",
         {paste("subjective", a), paste("objective", EmrBox{0, 0, 100, 70})},
         true,
         {{{"subjective", "objective"}, "Subjective:\nCough for 3 days.\n\nObjective:\nChest clear.", true}}},
        {"overlap exactly 0.6 stays apart",
         {paste("subjective", a), paste("objective", EmrBox{0, 0, 100, 60})},
         true,
         {{{"subjective"}, "Cough for 3 days.", true}, {{"objective"}, "Chest clear.", true}}},
        {"first paste target without a click: not filled, the second not looked at",
         {paste("subjective", a, std::nullopt), paste("subjective", b)},
         true,
         {}},
        {"first paste target without a box: not filled", {paste("plan", std::nullopt), paste("plan", d)}, true, {}},
        {"a copy target is passed over for the paste one after it",
         {Target{"plan", "copy", "LOW_CONFIDENCE", std::nullopt, "multi_line", a, Point{1, 1}, false, 0.2},
          paste("plan", d)},
         true,
         {{{"plan"}, "Fluids.", true}}},
        {"kinds: only single_line is single",
         {paste("subjective", a, Point{1, 1}, "single_line"), paste("objective", b, Point{1, 1}, "not_text"),
          paste("plan", d, Point{1, 1}, "Single_Line")},
         true,
         {{{"subjective"}, "Cough for 3 days.", false},
          {{"objective"}, "Chest clear.", true},
          {{"plan"}, "Fluids.", true}}},
        {"existing text: a line feed first",
         {paste("assessment", c, Point{1, 1}, "multi_line", true)},
         false,
         {{{"assessment"}, "\nAssessment:\nViral URTI.", true}}},
        {"keys compared byte for byte; unknown sections ignored",
         {paste("Plan", d), paste("history", a)},
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The note is the same for each row, so a section without a usable target must simply be
        // missing from the plan, not appear with empty text.
        EXPECT_EQ(planned(plan_fill(note, c.targets, c.strip)), c.plan);
    }
}

TEST(PlanFill, CopiesTheTargetsBoxClickAndLabel) {
    auto plan = plan_fill(note, {paste("plan", EmrBox{1, 2, 3, 4}, Point{2, 3}, "single_line", true)}, true);
    ASSERT_EQ(plan.size(), 1u);
    // The line feed for existing text is put in front for a single-line field too, hence
    // "\nFluids." beside a false `multiLine`. The closing true is the existing-text flag carried
    // over from the target.
    EXPECT_EQ(plan[0], (FillTarget{{"plan"}, "\nFluids.", "Field", EmrBox{1, 2, 3, 4}, Point{2, 3}, false, true}));
    // The lookup goes by key and respects case: "Plan" is the section's label, not its key, and
    // finds nothing.
    EXPECT_FALSE(find_send_section(note, "Plan").has_value());
    EXPECT_EQ(find_send_section(note, "plan")->label, "Plan");
}

TEST(SectionsJson, MultiLineAt121CodePoints) {
    std::string accented_120;
    // 120 characters take 240 bytes here, so a limit counted in bytes would mark section "a" as
    // multi-line and fail the test.
    for (int i = 0; i < 120; ++i) accented_120 += "\xc3\xa9";  // é, two bytes each
    const std::vector<SendSection> sections = {
        {"a", "A", accented_120, "A:\n" + accented_120},
        {"b", "B", accented_120 + "\xc3\xa9", "B: x"},
        {"c", "C", "  " + accented_120 + "\n ", "C: x"},
        {"d", "D", "one\ntwo", "D: x"},
    };
    // With headings stripped the bare text is measured after trimming. "a" has 120 code points and
    // stays single, "b" has 121 and does not, "c" falls back to 120 once its outer blanks and line
    // feed are gone, and "d" is short but has a line feed inside.
    auto stripped = sections_json(sections, true);
    EXPECT_EQ(stripped.dump(),
              R"([{"key":"a","label":"A","multiLine":false},{"key":"b","label":"B","multiLine":true},)"
              R"({"key":"c","label":"C","multiLine":false},{"key":"d","label":"D","multiLine":true}])");
    // With headings kept the other text is measured, and two answers flip: "a" now has a line feed
    // after its heading, while "b" is just "B: x".
    auto kept = sections_json(sections, false);
    EXPECT_TRUE(kept[0]["multiLine"].get<bool>());
    EXPECT_FALSE(kept[1]["multiLine"].get<bool>());
}

TEST(LocateBody, KeysAscendingImageInBase64) {
    LocateBodyParts parts;
    // Three bytes encode to exactly four base64 characters without padding: the bits of ff d8 ff
    // split into 63, 61, 35, 63, which is "/9j/".
    parts.jpeg = std::string("\xff\xd8\xff", 3);
    parts.width = 1600;
    parts.height = 900;
    parts.sections = {note[3]};
    parts.strip_headings = true;
    parts.expected = Patient{"Ann Lee", std::nullopt, "123"};
    // Comparing the whole string also proves that `visitId` is left out while no visit is set, and
    // that a missing birth date is sent as null.
    EXPECT_EQ(compact_json(locate_body(parts)),
              R"({"emr":"other","expectedPatient":{"dateOfBirth":null,"healthCard":"123","name":"Ann Lee"},)"
              R"("height":900,"image":"/9j/","mediaType":"image/jpeg",)"
              R"("sections":[{"key":"plan","label":"Plan","multiLine":false}],"width":1600})");
    // Without an expected patient the key stays in the body with a null value. `at` throws on an
    // absent key, so dropping it would fail here as well.
    parts.expected.reset();
    parts.visit_id = "v-1";
    auto body = locate_body(parts);
    EXPECT_TRUE(body.at("expectedPatient").is_null());
    EXPECT_EQ(body.at("visitId"), "v-1");
}

TEST(StopReasonText, FirstRuleThatApplies) {
    struct Case {
        std::vector<std::string> stops;
        std::string title;
    };
    // The order of the codes in the list must not matter: a patient mismatch wins although it
    // comes second. Codes are matched with their case, so the lower-case one counts as unknown and
    // gets the same general title as an empty list.
    const Case cases[] = {
        {{"NO_NOTE_FIELD", "PATIENT_MISMATCH"}, "Different patient"},
        {{"NO_NOTE_FIELD", "PATIENT_UNREADABLE"}, "Can't confirm the patient"},
        {{"NO_CONFIDENT_FIELD", "NO_NOTE_FIELD"}, "No note field"},
        {{"NO_CONFIDENT_FIELD"}, "No field found"},
        {{}, "No field found"},
        {{"patient_mismatch", "SOMETHING_NEW"}, "No field found"},
    };
    for (const Case& c : cases) EXPECT_EQ(stop_reason_text(c.stops).title, c.title) << testing::PrintToString(c.stops);
    EXPECT_EQ(stop_reason_text({"PATIENT_MISMATCH"}).detail,
              "The chart on screen is not this visit's patient. Nothing was pasted.");
    EXPECT_EQ(stop_reason_text({}).detail,
              "No text box could be placed safely. Copy the sections and paste them yourself.");
}

struct LocateScreens : ::testing::Test {
    fakes::FakeApp fake;
    // `state<EmrState>` is looked up on the fake app by the tests and the card, so the state has
    // to be registered before a test body runs.
    void SetUp() override { fake.fw.states().manage(std::make_unique<EmrState>()); }
    // The card's window operations, as "focus emr-review" and the like.
    long card(const std::string& op) {
        auto log = fake.fw.ops.log();
        return std::count(log.begin(), log.end(), op + " emr-review");
    }
    std::vector<std::string> emitted() {
        std::vector<std::string> out;
        // "emr-state " is 10 characters long, so `substr(10)` leaves just the JSON that was sent.
        for (const auto& e : fake.events_to("emr-review"))
            if (e.starts_with("emr-state ")) out.push_back(e.substr(10));
        return out;
    }
};

TEST_F(LocateScreens, StopShowsBothPatientsWithoutPlacing) {
    // Leaves rows and an undo hint behind as an earlier fill would, so the test can tell that a
    // stop clears them. `ShowCard::No` keeps this write out of the count of shows checked below.
    write_emr_review(
        fake.app,
        [](EmrReview& view) {
            view.rows = {{"plan", "Plan", "pasted", std::nullopt, "done"}};
            view.undoHint = "Press Ctrl+Z";
        },
        ShowCard::No);
    const ScreenPatient screen{"Bo Chen", std::nullopt, std::nullopt, 0.7};
    // The start time lies three seconds back on the real clock, so the elapsed time can be checked
    // only from below.
    show_stop(fake.app, "Different patient", "Nothing was pasted.", screen, Patient{"Ann Lee", "1961-04-02", std::nullopt},
              std::chrono::steady_clock::now() - std::chrono::seconds(3));
    auto view = state<EmrState>(fake.app).review.get();
    EXPECT_EQ(view.phase, "stop");
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(view.undoHint, "");
    EXPECT_EQ(view.screenPatient, screen);
    EXPECT_EQ(view.expectedPatient, (Patient{"Ann Lee", "1961-04-02", std::nullopt}));
    EXPECT_GE(view.elapsedMs, 3000u);
    auto views = emitted();
    // `back()` on an empty vector is undefined, so the test ends here if nothing was sent.
    ASSERT_FALSE(views.empty());
    EXPECT_NE(views.back().find(R"("phase":"stop","title":"Different patient")"), std::string::npos) << views.back();
    // The card must appear without taking the focus or changing place: one show without
    // activation, no focus call and no move.
    EXPECT_EQ(fake.fw.shows_without_activation["emr-review"], 1);
    EXPECT_EQ(card("focus"), 0);
    EXPECT_TRUE(fake.fw.moves().empty());
}

TEST_F(LocateScreens, AskPatientWithAndWithoutTitle) {
    const ScreenPatient screen{"Bo Chen", "1980-02-03", std::nullopt, 0.9};
    // A visit title is put before the fixed text and closed with a full stop; the second call,
    // without one, must leave neither a gap nor a stray stop.
    ask_patient(fake.app, std::string("Visit 3 March"), screen);
    auto view = state<EmrState>(fake.app).review.get();
    EXPECT_EQ(view.phase, "confirm");
    EXPECT_EQ(view.title, "Is this the right patient?");
    EXPECT_EQ(view.detail, "Visit 3 March. This visit has no patient yet. TAVO will fill this chart only.");
    EXPECT_EQ(view.screenPatient, screen);
    EXPECT_FALSE(view.expectedPatient.has_value());
    EXPECT_EQ(view.elapsedMs, 0u);
    ask_patient(fake.app, std::nullopt, screen);
    EXPECT_EQ(state<EmrState>(fake.app).review.get().detail,
              "This visit has no patient yet. TAVO will fill this chart only.");
    // Each question sends one state and shows the card once, so two calls give two of both.
    EXPECT_EQ(emitted().size(), 2u);
    EXPECT_EQ(fake.fw.shows_without_activation["emr-review"], 2);
    EXPECT_EQ(card("focus"), 0);
}

TEST(LogLocateResult, KeysAndLabelsOnlyInTheirSafeForm) {
    fakes::FakeApp fake;
    LocateResult answer;
    answer.layout = "separate_fields";
    answer.patient = ScreenPatient{"Ann Lee", std::nullopt, "1234 567 890", 0.456};
    // Each target tests another masking rule. A key or label that could identify the patient is
    // logged as "other", as is a label that is not valid UTF-8, while an unreadable reason becomes
    // "-". Numbers are rounded: 20.6 to 21, 160.4 to 160, 0.912 to 0.91.
    answer.targets = {
        Target{"subjective", "paste", std::nullopt, "Ann Lee", "multi_line", EmrBox{10.4, 20.6, 300, 80},
               Point{160.4, 59.4}, true, 0.912},
        Target{"Ann Lee", "copy", "NOT_FOUND", std::nullopt, "not_text", std::nullopt, std::nullopt, false, 0},
        Target{"ghost", "paste", std::nullopt, "bad \xff\xfe", "multi_line", std::nullopt, std::nullopt, false, 0},
        Target{"plan", "paste", "\xff\xfe", "Plan \xc3", "multi_line", std::nullopt, std::nullopt, false, 0.5},
    };
    // The identifying key is a real section here, so its target gets a line of its own under
    // "other". Only "ghost" is absent from this list, which is why the closing count is 1 and not
    // 2.
    const std::vector<SendSection> sections = {{"subjective", "S", "x", "S: x"},
                                               {"Ann Lee", "Ann Lee", "y", "Ann Lee\ny"},
                                               {"plan", "Plan", "z", "Plan: z"}};
    log_locate_result(sections, answer, 1600, 900);
    // The lines are compared as a whole list, so an additional line that gave away a name or
    // number would fail too. For the patient only whether each item was read is logged, never its
    // value.
    EXPECT_EQ(fake.lines_starting("emr:"),
              (std::vector<std::string>{
                  "emr: locate layout separate_fields; image 1600x900; patient read: name true, birth date false, "
                  "health card true (confidence 0.46)",
                  "emr: [subjective] locate: paste (reason -), field other, kind multi_line, box 10,21 w300 h80, "
                  "click 160,59 (image px), existing text true, confidence 0.91",
                  "emr: [other] locate: copy (reason NOT_FOUND), field -, kind not_text, box -, click - (image px), "
                  "existing text false, confidence 0.00",
                  "emr: [plan] locate: paste (reason -), field other, kind multi_line, box -, click - (image px), "
                  "existing text false, confidence 0.50",
                  "emr: locate: 1 target(s) for unknown sections",
              }));
}

}  // namespace
}  // namespace tavo
