// The review window's view: its JSON, the one way it is written and emitted, and the card's
// placement, showing and hiding.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "emr/patient_json.h"
#include "emr/review_json.h"
#include "emr/review_window.h"
#include "pages/command_replies.h"
#include "review_fixture.h"

namespace {

using emr_test::ReviewFixture;
using tavo::EmrReview;
using tavo::EmrReviewRow;
using tavo::Patient;
using tavo::ScreenPatient;

// Checks the review card from the view's JSON text to the window that displays it. A view is
// stored in EmrState under a lock, sent to the card as an "emr-state" event and read back through
// the get_emr_state command, and both routes must give the same text. The window tests then follow
// writes, screens and hiding through the fake framework, which records events, moves, shows and
// focus calls. Window operations belong to the main thread, so calls made from a worker are seen
// to take effect when the posted jobs are run.
constexpr const char* empty_view =
    R"({"phase":"","title":"","detail":"","screenPatient":null,"expectedPatient":null,"rows":[],"undoHint":"","elapsedMs":0})";

// Comparing whole strings makes the order of the keys part of the check, and also that an absent
// value is written as null rather than left out.
TEST(ReviewJson, ViewsAsTheirExactText) {
    struct Case {
        const char* name;
        EmrReview view;
        std::string json;
    };
    EmrReview stop;
    stop.phase = "stop";
    stop.title = "This chart is for another patient";
    stop.detail = "Nothing was filled.";
    stop.screenPatient = ScreenPatient{"Ann Lee", std::nullopt, "9876 543 210", 0.42};
    stop.expectedPatient = Patient{"Anne Leigh", "1961-04-02", std::nullopt};

    EmrReview review;
    review.phase = "review";
    review.title = "Sent to EMR";
    review.rows = {{"hpi", "History", "verified", "Subjective", "matches"},
                   {"plan", "Plan", "pasted", std::nullopt, "not confirmed"},
                   {"meds", "Medications", "copy", std::nullopt, "no field found"}};
    review.undoHint = "Press Ctrl+Z in the EMR to undo.";
    review.elapsedMs = 18234;

    EmrReview bytes;  // an executable name is bytes, not always UTF-8
    bytes.phase = "approve";
    // A hex escape takes in every hex digit that follows it, so the full stop and the space after
    // the byte are what end it. The lone byte e9 is not valid UTF-8 and must come out as U+FFFD,
    // the bytes EF BF BD.
    bytes.detail = "EMR: caf\xe9. Send to EMR will read and fill only caf\xe9 windows.";

    EmrReview not_finite;
    not_finite.phase = "confirm";
    // JSON has no number for NaN, so the confidence has to become null while the rest of the
    // patient stays.
    not_finite.screenPatient = ScreenPatient{std::nullopt, "1990-01-01", std::nullopt, std::nan("")};

    const Case cases[] = {
        {"empty", EmrReview{}, empty_view},
        {"stop with both patients", stop,
         R"({"phase":"stop","title":"This chart is for another patient","detail":"Nothing was filled.",)"
         R"("screenPatient":{"name":"Ann Lee","dateOfBirth":null,"healthCard":"9876 543 210","confidence":0.42},)"
         R"("expectedPatient":{"name":"Anne Leigh","dateOfBirth":"1961-04-02","healthCard":null},)"
         R"("rows":[],"undoHint":"","elapsedMs":0})"},
        {"review with rows", review,
         R"({"phase":"review","title":"Sent to EMR","detail":"","screenPatient":null,"expectedPatient":null,)"
         R"("rows":[{"key":"hpi","heading":"History","status":"verified","field":"Subjective","detail":"matches"},)"
         R"({"key":"plan","heading":"Plan","status":"pasted","field":null,"detail":"not confirmed"},)"
         R"({"key":"meds","heading":"Medications","status":"copy","field":null,"detail":"no field found"}],)"
         R"("undoHint":"Press Ctrl+Z in the EMR to undo.","elapsedMs":18234})"},
        {"invalid UTF-8", bytes,
         "{\"phase\":\"approve\",\"title\":\"\",\"detail\":\"EMR: caf\xEF\xBF\xBD. Send to EMR will read and fill "
         "only caf\xEF\xBF\xBD windows.\",\"screenPatient\":null,\"expectedPatient\":null,\"rows\":[],"
         "\"undoHint\":\"\",\"elapsedMs\":0}"},
        {"NaN confidence", not_finite,
         R"({"phase":"confirm","title":"","detail":"",)"
         R"("screenPatient":{"name":null,"dateOfBirth":"1990-01-01","healthCard":null,"confidence":null},)"
         R"("expectedPatient":null,"rows":[],"undoHint":"","elapsedMs":0})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the card receives and what it reads back are the same text.
        fakes::FakeApp fake;
        // A fresh program for each case, so that exactly one event is expected below.
        fake.fw.states().manage(std::make_unique<tavo::EmrState>());
        // The event is built from the view passed in and the reply from the stored one, so the
        // same view goes to both.
        tavo::state<tavo::EmrState>(fake.app).review.set(c.view);
        tavo::emit_emr_state(fake.app, c.view);
        auto events = fake.events_to("emr-review");
        ASSERT_EQ(events.size(), 1u);
        // The fake lists an event as its name, a space and its payload.
        EXPECT_EQ(events[0], "emr-state " + c.json);
        auto reply = tavo::dispatch_app_command(fake.app, "emr-review", "tavo-page://local", "get_emr_state",
                                                nlohmann::json::object());
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(tavo::reply_text(*reply), c.json);
    }
}

TEST(ReviewJson, AnInfiniteConfidenceIsNullToo) {
    // Both signs are tried, since a test against one bound would let the other through.
    for (double confidence : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(tavo::screen_patient_json(ScreenPatient{"A", std::nullopt, std::nullopt, confidence}).dump(),
                  R"({"name":"A","dateOfBirth":null,"healthCard":null,"confidence":null})");
}

struct ReviewWindow : ReviewFixture {
    // The left monitor ends at x = 0, where the primary one begins, so a place on the left has
    // negative coordinates. Just the primary monitor's scale varies.
    void primary_monitor_at_scale(double scale) {
        fw().monitor_list = {
            {"left", {-1920, 0, 1920, 1080}, {-1920, 0, 1920, 1040}, 1, false},
            {"main", {0, 0, 2560, 1440}, {0, 0, 2560, 1400}, scale, true},
        };
    }
    // The show count stays after a hide, so visibility is asked as well. The count comes first for
    // a reason: at() throws for a removed window, and a count of 0 stops before it. The map is
    // copied so that the subscript adds its zero entry to the copy.
    bool card_shown() {
        auto shows = fw().shows_without_activation;
        return shows["emr-review"] > 0 && fw().windows().at("emr-review").visible;
    }
    // Focus leaves its trace in the operation log, so it is looked up there.
    bool card_focused() {
        auto log = fw().ops.log();
        return std::find(log.begin(), log.end(), "focus emr-review") != log.end();
    }
};

TEST_F(ReviewWindow, EveryWriteEmitsOutsideTheViewLockAndOnlyToTheCard) {
    // Another thread tries the view lock while each emit is on its way.
    std::vector<bool> lock_free_during_emit;
    fw().on_emit = [this, &lock_free_during_emit](const fakes::FakeFramework::Event&) {
        bool free = false;
        // The probe needs a thread of its own, because trying a plain mutex again on the thread
        // that holds it proves nothing. A lock it does get is dropped at the end of the statement,
        // so the emit is not held up.
        std::thread probe([this, &free] { free = emr().review.try_lock().has_value(); });
        probe.join();
        lock_free_during_emit.push_back(free);
    };
    tavo::write_emr_review(app(), [](EmrReview& view) { view.title = "Reading the EMR window…"; }, tavo::ShowCard::No);
    tavo::show_emr_screen(app(), {"working", "Filling the chart…", "", 0}, std::nullopt);
    tavo::ask_emr_window(app());
    // The fourth way to write the view: a button press on the card, which answers null on success.
    EXPECT_EQ(tavo::dispatch_app_command(app(), "emr-review", "tavo-page://local", "emr_action",
                                         {{"action", "chooseWait"}})
                  ->dump(),
              "null");
    // One entry for each of the four writes, so a missing or doubled emit fails here as well as a
    // held lock.
    EXPECT_EQ(lock_free_during_emit, (std::vector<bool>{true, true, true, true}));
    for (const auto& event : fw().events()) {
        if (event.event != "emr-state") continue;
        EXPECT_EQ(event.window, "emr-review");
    }
    EXPECT_EQ(fake->events_to("emr-assist"), std::vector<std::string>{});
    EXPECT_EQ(fake->events_to("ptt-hud"), std::vector<std::string>{});
}

TEST_F(ReviewWindow, AWriteChangesOnlyWhatTheStepChangesAndShowsOnlyWhenAsked) {
    // Set directly in the state, which emits nothing, so the last event below comes from the write
    // under test.
    emr().review.set(EmrReview{"stop", "Wrong chart", "Nothing was filled.",
                               ScreenPatient{"Ann Lee", std::nullopt, std::nullopt, 0.9}, std::nullopt, {}, "", 0});
    tavo::write_emr_review(app(), [](EmrReview& view) { view.detail = "Close the chart."; }, tavo::ShowCard::No);
    EXPECT_EQ(emitted().back(),
              R"({"phase":"stop","title":"Wrong chart","detail":"Close the chart.",)"
              R"("screenPatient":{"name":"Ann Lee","dateOfBirth":null,"healthCard":null,"confidence":0.9},)"
              R"("expectedPatient":null,"rows":[],"undoHint":"","elapsedMs":0})");
    EXPECT_FALSE(card_shown());
    // The change is empty on purpose: showing depends on the flag, not on whether the view
    // differs.
    tavo::write_emr_review(app(), [](EmrReview&) {}, tavo::ShowCard::Yes);
    EXPECT_TRUE(card_shown());
    EXPECT_FALSE(card_focused());
    // Neither write names a place, so the card must stay where the user may have put it.
    EXPECT_TRUE(fw().moves().empty());
}

TEST_F(ReviewWindow, AScreenReplacesTheViewAndIsPlacedFirstWhenItNamesAPlacement) {
    primary_monitor_at_scale(1.5);
    // Rows, hint, time and both patients are filled in, so anything carried over into the new
    // screen would appear in its JSON.
    emr().review.set(EmrReview{"review", "Sent", "", ScreenPatient{}, Patient{"Ann", {}, {}},
                               {{"plan", "Plan", "copy", std::nullopt, "x"}}, "hint", 900});
    // The anchor's top centre lies on the left monitor.
    tavo::show_emr_screen(app(), {"refused", "Open your Oscar chart first", "Nothing was read.", 0},
                          tavo::ReviewPlacement{tavo::WindowRect{-1500, 100, 800, 600}});
    EXPECT_EQ(emitted().back(),
              R"({"phase":"refused","title":"Open your Oscar chart first","detail":"Nothing was read.",)"
              R"("screenPatient":null,"expectedPatient":null,"rows":[],"undoHint":"","elapsedMs":0})");
    ASSERT_EQ(fw().moves().size(), 1u);
    // The anchor's centre is -1500 + 800 / 2 = -1100, inside -1920 to 0. From that monitor's right
    // edge at 0, the card's width of 400 and the margin of 16 give x = -416.
    EXPECT_EQ(fw().moves()[0].x, -1920 + 1920 - 400 - 16);
    EXPECT_EQ(fw().moves()[0].y, 16);
    EXPECT_TRUE(card_shown());
    EXPECT_FALSE(card_focused());

    // Without an anchor: the primary monitor's top-right corner, scaled.
    tavo::show_emr_screen(app(), {"error", "Send to EMR stopped", "TAVO did not answer", 0}, tavo::ReviewPlacement{});
    ASSERT_EQ(fw().moves().size(), 2u);
    // At scale 1.5 the width becomes 600 and the margin 24, so x = 1936. The left monitor's scale
    // of 1 plays no part.
    EXPECT_EQ(fw().moves()[1].x, 2560 - 600 - 24);
    EXPECT_EQ(fw().moves()[1].y, 24);

    // Without a placement the card stays where it is.
    tavo::show_emr_screen(app(), {"working", "Checking…", "", 0}, std::nullopt);
    EXPECT_EQ(fw().moves().size(), 2u);
}

TEST_F(ReviewWindow, FromAWorkerTheWindowOperationsRunOnTheMainThreadInOrder) {
    // Scale 1 keeps the numbers plain; this test is about threads and order.
    primary_monitor_at_scale(1);
    std::thread worker([this] {
        tavo::show_emr_screen(app(), {"approve", "Is this your EMR?", "EMR: Oscar.", 0}, tavo::ReviewPlacement{});
        tavo::hide_emr_review(app());
    });
    // Joined before any job is run, so the checks that follow see what the worker did by itself.
    worker.join();
    // The view is already out; the window waits for the main thread.
    EXPECT_EQ(emitted().size(), 1u);
    EXPECT_TRUE(fw().moves().empty());
    EXPECT_FALSE(card_shown());
    // Three jobs: place, show and hide.
    EXPECT_EQ(fw().run_posted(), 3u);
    ASSERT_EQ(fw().moves().size(), 1u);
    EXPECT_TRUE(fw().moves()[0].on_main);
    EXPECT_EQ(fw().shows_without_activation["emr-review"], 1);
    // Shown once and yet not visible, which means the hide ran after the show. The other order
    // would leave the card up.
    EXPECT_FALSE(fw().windows().at("emr-review").visible);
    EXPECT_EQ(fw().ops.calls_off_main(), 0);
}

TEST_F(ReviewWindow, WithoutTheWindowNothingIsShownPlacedHiddenOrSent) {
    primary_monitor_at_scale(1);
    // Without its window the card has nowhere to send to, so even the event must be absent.
    ASSERT_TRUE(fw().remove_window("emr-review"));
    tavo::show_emr_screen(app(), {"choose", "Which window is your EMR?", "", 0}, tavo::ReviewPlacement{});
    tavo::hide_emr_review(app());
    EXPECT_TRUE(fw().moves().empty());
    EXPECT_FALSE(card_shown());
    EXPECT_TRUE(emitted().empty());
    // The view is still kept for the card that may come.
    EXPECT_EQ(phase(), "choose");
}

TEST_F(ReviewWindow, WithoutAPrimaryMonitorTheCardIsNotMoved) {
    // The one monitor is not marked primary, so without an anchor there is nothing to fall back
    // on.
    fw().monitor_list = {{"left", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1, false}};
    tavo::show_emr_review(app(), std::nullopt);
    EXPECT_TRUE(fw().moves().empty());
    // With an anchor the primary mark no longer matters: the centre 100 + 400 = 500 lies on this
    // monitor, and x becomes 1920 - 400 - 16 = 1504.
    tavo::show_emr_review(app(), tavo::WindowRect{100, 100, 800, 600});
    ASSERT_EQ(fw().moves().size(), 1u);
    EXPECT_EQ(fw().moves()[0].x, 1920 - 416);
}

TEST_F(ReviewWindow, AskingForTheEmrWindowNamesTheCurrentHotkey) {
    primary_monitor_at_scale(1);
    {
        // The settings lock ends with this block. Held any longer, it would still be taken when
        // ask_emr_window needs the hotkey.
        auto settings = fake->shared().settings.lock();
        settings->emr.hotkey = "Control+Shift+KeyM";
    }
    // An old report with rows, a patient and a hint, which the question must clear away
    // completely.
    emr().review.set(EmrReview{"review", "Sent", "", std::nullopt, Patient{"Ann", {}, {}},
                               {{"plan", "Plan", "copy", std::nullopt, "x"}}, "hint", 900});
    tavo::ask_emr_window(app());
    // The stored hotkey "Control+Shift+KeyM" is shown in its readable form, "Ctrl+Shift+M".
    EXPECT_EQ(view_json(),
              R"({"phase":"choose","title":"Which window is your EMR?",)"
              R"("detail":"Click your chart, then press Ctrl+Shift+M. Or choose it now.",)"
              R"("screenPatient":null,"expectedPatient":null,"rows":[],"undoHint":"","elapsedMs":0})");
    // The card must not learn one thing from the event and another when it asks.
    EXPECT_EQ(emitted().back(), view_json());
    ASSERT_EQ(fw().moves().size(), 1u);
    // The question has no anchor window, so it goes to the primary monitor: 400 plus 16 at scale 1
    // gives x = 2144.
    EXPECT_EQ(fw().moves()[0].x, 2560 - 416);
    EXPECT_TRUE(card_shown());
    EXPECT_FALSE(card_focused());
}

}  // namespace
