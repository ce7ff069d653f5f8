// The fill on a fake EMR form: one row per way a form can go wrong, each of which ends
// differently when the check meant for it is missing.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fill_fixture.h"

namespace {

using namespace fill_test;
using namespace std::chrono_literals;
using Outcomes = std::vector<std::optional<std::string>>;

// Runs `fill_targets` against a scripted EMR form and checks what it reports, what the form
// received and what was logged. In the table, `arrange` shapes a new `FillScene` and returns the
// targets, the fill runs, the outcomes are compared, and `check` looks at the form afterwards.
// Results keep the order of the plan although the boxes are filled from the bottom up, so with the
// four SOAP targets the last one is tried first. An empty outcome means pasted; otherwise it holds
// the reason. The separate tests at the end cover time limits, measured on the scene's manual
// clock, and the element handed on after a paste.
const std::optional<std::string> pasted = std::nullopt;

struct FillCase {
    // Also becomes the test's name, with everything but letters and digits turned into "_". Two
    // rows that differ only in punctuation would clash.
    const char* name;
    // Shapes the form and answers the plan.
    std::function<std::vector<tavo::FillTarget>(FillScene&)> arrange;
    // One entry per target, at the same index as in the vector `arrange` returns. A reason
    // starting with "Stopped:" marks a target given up because of another one; the target at fault
    // has the bare reason.
    Outcomes outcomes;
    // Further checks of the form and the log.
    std::function<void(FillScene&)> check = [](FillScene&) {};
};

std::string value(FillScene& s, std::size_t field) { return s.emr->field(field).value; }

// `pasted` is copied into these rows during static initialisation, so it has to stay defined above
// them.
const std::vector<FillCase> fill_cases = {
    {"four fields filled bottom-up, each at its end", [](FillScene& s) {
         // Text already in the box shows where the paste lands: the new text must follow it,
         // neither replacing it nor going in front.
         s.emr->field(Objective).value = "BP 120/80.";
         return s.soap();
     },
     {pasted, pasted, pasted, pasted},
     [](FillScene& s) {
         // Filling from the bottom means that a box growing with its new text pushes down only
         // boxes already done, not those still to come.
         EXPECT_EQ(s.emr_events("paste"), (std::vector<std::string>{"paste field 3", "paste field 2", "paste field 1",
                                                                     "paste field 0"}));
         EXPECT_EQ(value(s, Objective), "BP 120/80.Chest clear.");
         EXPECT_EQ(value(s, Plan), "Fluids and rest.");
         // "Fluids and rest." has 16 characters, so the log counts characters without giving away
         // the text.
         EXPECT_TRUE(s.logged("emr: [plan] paste: clipboard + Ctrl+V (16 chars); box chars before 0, after 16"));
     }},
    {"bottom-up by top edge; one line right to left", [](FillScene& s) {
         auto targets = s.soap();
         // Two sections on the Objective line, left half and right half of it.
         targets[1].box.width = 300;
         // Box coordinates are relative to the window, so the Objective box starts at 20. Its left
         // half is 300 wide with its middle at 20 + 150 = 170; the right half starts at 320 and
         // has its middle at 470.
         targets[1].click.x = 170;
         targets[2] = s.target(Objective, "assessment", "Right half.");
         targets[2].box.x += 300;
         targets[2].box.width = 300;
         targets[2].click.x = 470;
         s.emr->field(Objective).rect.width = 300;
         fakes::EmrField right;
         right.label = "Right";
         // In screen pixels the right half starts at 320 + 100 = 420. It has the same top edge as
         // the left one, so the top edge alone cannot decide which goes first.
         right.rect = {420, 140, 300, 40};
         s.emr->add_field(right);
         return targets;
     },
     {pasted, pasted, pasted, pasted},
     [](FillScene& s) {
         // The added field has index 4 and comes before field 1: on one line the right box is
         // filled first.
         EXPECT_EQ(s.emr_events("paste"), (std::vector<std::string>{"paste field 3", "paste field 4", "paste field 1",
                                                                     "paste field 0"}));
     }},
    {"a click point on Sign is skipped and never clicked", [](FillScene& s) {
         auto targets = s.soap();
         // The screen point 140,345 lies inside the Sign button, which spans 120 to 200 across and
         // 330 to 360 down. The box still names the Plan field, so the control under the point has
         // to decide, not the box.
         targets[3].click = {140 - 100, 345 - 50};
         return targets;
     },
     {pasted, pasted, pasted, "Not a text box (Button); not clicked"},
     [](FillScene& s) {
         EXPECT_EQ(s.emr->button_clicks(s.sign), 0);
         EXPECT_TRUE(s.logged("emr: [plan] resolve: skipped (Not a text box (Button); not clicked)"));
     }},
    {"two sections on one box: the first in plan order only", [](FillScene& s) {
         auto targets = s.soap();
         // The fill works upwards, yet the earlier section in the plan keeps the box. Deciding by
         // fill order would paste the plan text into Assessment.
         targets[3] = s.target(Assessment, "plan", "Fluids and rest.");
         return targets;
     },
     {pasted, pasted, pasted, "Two sections point at the same box; not pasted"},
     [](FillScene& s) { EXPECT_EQ(value(s, Assessment), "Viral bronchitis."); }},
    {"a click point outside the window", [](FillScene& s) {
         auto targets = s.soap();
         // -20 is 80 on the screen, left of the window's edge at 100. The other three are still
         // pasted, so such a target costs only itself.
         targets[0].click = {-20, 10};
         return targets;
     },
     {"Target outside the EMR window", pasted, pasted, pasted}},
    {"no text box at the click point: the probe inside the box past a cover", [](FillScene& s) {
         auto targets = s.soap();
         // The click point lies on the field's caption, left of it; an icon covers its middle.
         targets[2].click = {110 - 100, 220 - 50};
         // The first cover lies over the click point 110,220 and ends at 119, just short of the
         // field at 120. The second spans 400 to 460 and hides the field's middle at 420, so
         // trying the middle alone would fail too.
         s.emr->add_cover({105, 200, 14, 40});
         s.emr->add_cover({400, 200, 60, 40});
         return targets;
     },
     {pasted, pasted, pasted, pasted},
     [](FillScene& s) {
         EXPECT_EQ(value(s, Assessment), "Viral bronchitis.");
         // The probe found the field a quarter of the way across: 120 + 600 / 4 = 270.
         EXPECT_TRUE(s.logged("emr: [assessment] resolve: none at the click point (unknown control); text box inside the "
                              "located box at 270,220"));
     }},
    {"moving the window by 3 px stops the rest", [](FillScene& s) {
         // The window moves after the Plan paste, which has therefore succeeded. Every click point
         // still to come was worked out for the old place, so even 3 px ends the fill.
         s.emr->after_paste = [](fakes::FakeEmr& emr, std::optional<std::size_t>) { emr.move_window(3, 0); };
         return s.soap();
     },
     {"The EMR window moved, so nothing more was pasted.", "The EMR window moved, so nothing more was pasted.",
      "The EMR window moved, so nothing more was pasted.", pasted},
     [](FillScene& s) {
         EXPECT_EQ(s.emr_events("paste"), std::vector<std::string>{"paste field 3"});
         EXPECT_TRUE(s.logged("emr: [objective] fill: not tried (stopped earlier)"));
     }},
    {"a minimised window stops at once", [](FillScene& s) {
         // Set before the fill begins, so even the first box to be tried gets the reason and no
         // click is sent.
         s.desk.wins.windows.front().attributes.minimised = true;
         return s.soap();
     },
     {"The EMR window was minimized, so nothing more was pasted.",
      "The EMR window was minimized, so nothing more was pasted.",
      "The EMR window was minimized, so nothing more was pasted.",
      "The EMR window was minimized, so nothing more was pasted."},
     [](FillScene& s) { EXPECT_TRUE(s.emr_events("click").empty()); }},
    {"a field that keeps refusing the focus stops the fill", [](FillScene& s) {
         // Plan is tried first, so its failure takes the three others with it.
         s.emr->field(Plan).refuses_focus = true;
         return s.soap();
     },
     {"Stopped: The cursor did not go into the Plan box, so nothing was pasted there. Nothing more was pasted.",
      "Stopped: The cursor did not go into the Plan box, so nothing was pasted there. Nothing more was pasted.",
      "Stopped: The cursor did not go into the Plan box, so nothing was pasted there. Nothing more was pasted.",
      "The cursor did not go into the Plan box, so nothing was pasted there."},
     [](FillScene& s) {
         // Two clicks are the first attempt and a single retry; a third would mean that the limit
         // no longer holds.
         EXPECT_EQ(s.emr_events("click").size(), 2u);
         EXPECT_TRUE(s.emr_events("paste").empty());
     }},
    {"a field whose focus jumps elsewhere: nothing lands where it went", [](FillScene& s) {
         // Unlike the row above, the focus does arrive, but in Subjective. A check that merely
         // asked whether some text box had the focus would let the plan text into the wrong
         // section.
         s.emr->field(Plan).focus_jumps_to = Subjective;
         return s.soap();
     },
     {"Stopped: The cursor did not go into the Plan box, so nothing was pasted there. Nothing more was pasted.",
      "Stopped: The cursor did not go into the Plan box, so nothing was pasted there. Nothing more was pasted.",
      "Stopped: The cursor did not go into the Plan box, so nothing was pasted there. Nothing more was pasted.",
      "The cursor did not go into the Plan box, so nothing was pasted there."},
     [](FillScene& s) {
         EXPECT_EQ(value(s, Subjective), "");
         EXPECT_TRUE(s.emr_events("paste").empty());
     }},
    {"a box re-created by its click: the new one is clicked", [](FillScene& s) {
         // The element found before the click is dead after it. Waiting for the focus on that one
         // could not succeed, so the fill has to look up the replacement and click again.
         s.emr->field(Plan).recreated_on_click = true;
         return s.soap();
     },
     {pasted, pasted, pasted, pasted},
     [](FillScene& s) {
         EXPECT_EQ(value(s, Plan), "Fluids and rest.");
         EXPECT_TRUE(s.logged("emr: [plan] check: the page re-created the box after the click; clicking the new one"));
         EXPECT_TRUE(s.logged("emr: [plan] check: the page replaced the box (old element gone)"));
         // Noticed within three polls, not after the whole 2.5 s.
         EXPECT_EQ(s.clock.sleeps().size() < 60, true);
     }},
    {"a page that grows after the first paste: the re-created box is found where it drifted", [](FillScene& s) {
         // `std::exchange` returns true on the first paste and false afterwards, so the page
         // changes once, right after Plan. Without it the page would shift again after each later
         // paste.
         s.emr->after_paste = [once = true](fakes::FakeEmr& emr, std::optional<std::size_t>) mutable {
             if (!std::exchange(once, false)) return;
             emr.move_all(0, 10);
             // Subjective is filled last, so by its turn it has both a new element and a place 10
             // px lower. Looking for it only where it was located would miss by that shift.
             emr.recreate(Subjective);
         };
         return s.soap();
     },
     {pasted, pasted, pasted, pasted},
     [](FillScene& s) {
         EXPECT_EQ(value(s, Subjective), "Cough for three days.");
         EXPECT_TRUE(s.logged("emr: [subjective] check: the box was re-created and the page moved 0,10 since"));
     }},
    {"a box covered after the first paste stops; the rest are stopped with its reason", [](FillScene& s) {
         s.emr->after_paste = [once = true](fakes::FakeEmr& emr, std::optional<std::size_t>) mutable {
             // The cover spans 190 to 250 and so hides Assessment at 200 to 240, but reaches
             // neither Objective, which ends at 180, nor Plan, which starts at 260. The two boxes
             // above are thus given up because of Assessment, not because they are covered.
             if (std::exchange(once, false)) emr.add_cover({110, 190, 620, 60});
         };
         return s.soap();
     },
     {"Stopped: The Assessment box is covered or moved. Nothing more was pasted.",
      "Stopped: The Assessment box is covered or moved. Nothing more was pasted.",
      "The Assessment box is covered or moved", pasted},
     [](FillScene& s) { EXPECT_EQ(s.emr_events("paste"), std::vector<std::string>{"paste field 3"}); }},
    {"a box gone after the first paste: no longer there", [](FillScene& s) {
         s.emr->after_paste = [once = true](fakes::FakeEmr& emr, std::optional<std::size_t>) mutable {
             if (!std::exchange(once, false)) return;
             // The label changes before the element is re-created, so the replacement no longer
             // carries the name being looked for. A text box in the same place under another name
             // must not be taken for the Assessment box.
             emr.field(Assessment).label = "Diagnosis";
             emr.recreate(Assessment);
         };
         return s.soap();
     },
     {"Stopped: The Assessment box is no longer there. Nothing more was pasted.",
      "Stopped: The Assessment box is no longer there. Nothing more was pasted.",
      "The Assessment box is no longer there", pasted}},
    {"a blind box is pasted only once its focus has arrived", [](FillScene& s) {
         s.emr->field(Plan).accessible = false;
         // Plan is filled first, and for 600 ms after its click the focus still sits in
         // Subjective. A paste sent at once would put "Rest." there; with no element to compare,
         // the fill has to wait until the focus leaves the old box.
         s.emr->field(Plan).focus_delay = 600ms;
         // The caret is still in the box filled before.
         s.desk.tree.focused = s.emr->field(Subjective).element;
         return std::vector<tavo::FillTarget>{s.target(Subjective, "subjective", "Cough."),
                                              s.target(Plan, "plan", "Rest.")};
     },
     {pasted, pasted},
     [](FillScene& s) {
         EXPECT_EQ(value(s, Plan), "Rest.");
         EXPECT_EQ(value(s, Subjective), "Cough.");
         EXPECT_TRUE(s.logged("emr: [plan] resolve: no text box found (unknown control at the click point); blind paste at"));
     }},
    {"a blind box whose click leaves the focus in another box is skipped", [](FillScene& s) {
         s.emr->field(Plan).accessible = false;
         // With an accessible box this ends the whole fill; for a blind one only that box is
         // skipped, and Subjective is still pasted afterwards.
         s.emr->field(Plan).focus_jumps_to = Subjective;
         return std::vector<tavo::FillTarget>{s.target(Subjective, "subjective", "Cough."),
                                              s.target(Plan, "plan", "Rest.")};
     },
     {pasted, "The cursor stayed in another box, not the Plan box, so nothing was pasted there."},
     [](FillScene& s) { EXPECT_EQ(value(s, Subjective), "Cough."); }},
    {"the caret leaving once: clicked again and pasted", [](FillScene& s) {
         // The caret leaves after it was already confirmed in the box, so a check before the click
         // or right after it is not enough. One more click is allowed.
         s.emr->field(Plan).caret_leaves_after_end = 1;
         return s.soap();
     },
     {pasted, pasted, pasted, pasted},
     [](FillScene& s) {
         EXPECT_EQ(value(s, Plan), "Fluids and rest.");
         EXPECT_TRUE(s.logged("emr: [plan] check: the cursor left the box before the paste; clicking it again"));
     }},
    {"the caret leaving twice stops", [](FillScene& s) {
         // The second loss uses up the retry, and the fill stops before anything reaches the
         // clipboard paste.
         s.emr->field(Plan).caret_leaves_after_end = 2;
         return s.soap();
     },
     {"Stopped: The cursor left the Plan box before pasting, so nothing was pasted there. Nothing more was pasted.",
      "Stopped: The cursor left the Plan box before pasting, so nothing was pasted there. Nothing more was pasted.",
      "Stopped: The cursor left the Plan box before pasting, so nothing was pasted there. Nothing more was pasted.",
      "The cursor left the Plan box before pasting, so nothing was pasted there."},
     [](FillScene& s) { EXPECT_TRUE(s.emr_events("paste").empty()); }},
    {"a failed click skips only its own box", [](FillScene& s) {
         // The error applies to each click. Both targets report it without "Stopped:", which shows
         // that Subjective was still tried after Plan had failed.
         s.desk.keys.click_error = "no pointer";
         return std::vector<tavo::FillTarget>{s.target(Subjective, "subjective", "Cough."),
                                              s.target(Plan, "plan", "Rest.")};
     },
     {"no pointer", "no pointer"},
     [](FillScene& s) {
         EXPECT_TRUE(s.logged("emr: [plan] fill: skipped (no pointer)"));
         EXPECT_TRUE(s.logged("emr: [subjective] fill: skipped (no pointer)"));
     }},
    {"a section named after the note's own heading is masked in the log", [](FillScene& s) {
         // Without a field label the message falls back to the section's key. That key is kept in
         // the outcome handed to the caller but must be replaced by "other" in the log.
         s.emr->field(Plan).label = "";
         s.emr->field(Plan).refuses_focus = true;
         auto t = s.target(Plan, "Maria Lopez", "Rest.");
         return std::vector<tavo::FillTarget>{t};
     },
     {"The cursor did not go into the Maria Lopez box, so nothing was pasted there."},
     [](FillScene& s) {
         // Looks through all "emr:" lines, not just the one for the stop, because the key could
         // slip out at any step.
         for (const auto& line : s.lines()) EXPECT_EQ(line.find("Maria"), std::string::npos) << line;
         EXPECT_TRUE(s.logged("emr: [other] fill: STOP (The cursor did not go into the other box"));
     }},
    {"a button moved under a blind point is not clicked", [](FillScene& s) {
         s.emr->field(Subjective).accessible = false;
         s.emr->after_paste = [sign = s.sign](fakes::FakeEmr& emr, std::optional<std::size_t>) {
             // The blind point of Subjective is its middle, 420,100. The button moves there only
             // after the Plan paste, covering 400 to 480 by 85 to 115, so a check made once before
             // the fill would miss it; the point must be looked at again just before the click.
             emr.move_button(sign, {400, 85, 80, 30});
         };
         return std::vector<tavo::FillTarget>{s.target(Subjective, "subjective", "Cough."),
                                              s.target(Plan, "plan", "Rest.")};
     },
     {"Not a text box (Button); not clicked", pasted},
     [](FillScene& s) { EXPECT_EQ(s.emr->button_clicks(s.sign), 0); }},
    {"keys held down: nothing clicked or pasted, the text intact", [](FillScene& s) {
         // The old text would show a stray key press: held keys could change what the caret and
         // paste keys do, and the existing text must survive.
         s.emr->field(Plan).value = "Old plan.";
         s.desk.keys.held_after_script = true;
         return s.soap();
     },
     {"Keys were held down, so nothing more was pasted.", "Keys were held down, so nothing more was pasted.",
      "Keys were held down, so nothing more was pasted.", "Keys were held down, so nothing more was pasted."},
     [](FillScene& s) {
         EXPECT_TRUE(s.emr_events("click").empty());
         EXPECT_EQ(value(s, Plan), "Old plan.");
     }},
};

// Holds no state of its own: the scene is built in the test body, so a row cannot inherit fields,
// log lines or clock time from the one before.
class FillTable : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillTable, Outcomes) {
    FillScene scene;
    const FillCase& row = GetParam();
    const auto targets = row.arrange(scene);
    const auto results = scene.fill(targets);
    // Stops the test on a wrong count, because the loop below indexes the targets and the expected
    // outcomes by the position of the result.
    ASSERT_EQ(results.size(), row.outcomes.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        // Matching keys at the same index prove that the results were put back in plan order after
        // the bottom-up fill.
        EXPECT_EQ(results[i].keys, targets[i].keys);
        EXPECT_EQ(results[i].outcome, row.outcomes[i]) << "target " << i;
        // Only a pasted box with an element is handed on for the read-back.
        if (results[i].outcome) {
            // A skipped or stopped box must not carry an element, or the read-back would look at a
            // box that never got the text.
            EXPECT_EQ(results[i].element, nullptr) << "target " << i;
        }
    }
    row.check(scene);
}

INSTANTIATE_TEST_SUITE_P(Fill, FillTable, ::testing::ValuesIn(fill_cases), [](const auto& info) { return row_name(info.param.name); });

TEST(Fill, BringsTheEmrToTheFrontFirstWithinThreeSeconds) {
    FillScene scene;
    scene.desk.wins.foreground = 0x9999;
    // Another window is in front and the request to change that is ignored, so waiting without a
    // limit would never end.
    scene.desk.wins.activation_obeyed = false;
    const auto start = scene.clock.now();
    const auto results = scene.fill({scene.target(Plan, "plan", "Rest.")});
    EXPECT_TRUE(scene.logged("emr: fill: EMR brought to the front (asked false, in front false)"));
    ASSERT_EQ(results.size(), 1u);
    // Neither stretches its bound: 3 s to the front, then the target's own attempts.
    EXPECT_TRUE(results[0].outcome.has_value());
    // The manual clock moves with the waits themselves, so this limits the simulated time and not
    // how long the test runs.
    EXPECT_LT(scene.clock.now() - start, 30s);
}

TEST(Fill, ASlowApplicationDoesNotStretchTheBounds) {
    FillScene scene;
    // Every question to the tree takes 300 ms; the focus never reaches the box.
    scene.desk.on_tree_call = [&scene] { scene.clock.advance(300ms); };
    scene.emr->field(Plan).refuses_focus = true;
    const auto start = scene.clock.now();
    const auto results = scene.fill({scene.target(Plan, "plan", "Rest.")});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, "The cursor did not go into the Plan box, so nothing was pasted there.");
    // Two attempts of a 1 s rectangle check and a 2.5 s focus poll, each overrun by one slow
    // round of questions at most; counting 50 polls instead would take minutes.
    EXPECT_LT(scene.clock.now() - start, 20s);
}

TEST(Fill, HandsOnTheReplacementBoxForTheReadBack) {
    FillScene scene;
    // After its paste the page swaps the Plan box for a new one with the same name and place.
    scene.emr->after_paste = [](fakes::FakeEmr& emr, std::optional<std::size_t> field) {
        // The parameter is optional, and an empty one does not equal `Plan`, so a paste that hit
        // no field changes nothing.
        if (field == Plan) emr.recreate(Plan);
    };
    const auto results = scene.fill({scene.target(Plan, "plan", "Rest.")});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, std::nullopt);
    // The fake's element is read after the fill, so this is the replacement. Handing on the
    // element that was pasted into would fail here, although the paste itself worked.
    EXPECT_EQ(results[0].element, scene.emr->field(Plan).element);
    EXPECT_TRUE(scene.logged("emr: [plan read-back] check: the page replaced the box"));
}

}  // namespace
