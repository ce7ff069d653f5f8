// The review window's commands: its eight actions, the copy of kept texts with their expiry,
// and the view it reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_support.h"
#include "emr/choose_watch.h"
#include "emr/copy_text.h"
#include "emr/review_clock.h"
#include "pages/emr_review_size.h"

namespace tavo {
namespace {

using nlohmann::json;
using test::reply_of;
using Clock = std::chrono::steady_clock;

// Every test here goes through the command entry, with the program started and its windows open,
// then looks at EmrState, the window, the clipboard or the status text. The watch hook is replaced
// before start(), so no action can reach the real starter.
struct EmrFixture : test::CommandFixture {
    void SetUp() override {
        test::CommandFixture::SetUp();
        // The window watch that "chooseOther" starts would outlive this fixture's program on a
        // thread of its own; here it is dropped (its own tests drive it).
        set_choose_watch_hooks({{}, [](std::function<void()>) {}});
        start();
        open_windows();
    }
    void TearDown() override {
        // The hooks are set through a free function and outlast this object, so they are put back
        // here; otherwise the next test would inherit the starter that drops its work.
        set_choose_watch_hooks({});
        test::CommandFixture::TearDown();
    }
    // Without a value the arguments hold no "value" key at all, which is a different input from an
    // empty string; the resize test sends both. The caller is fixed to the review window.
    AppCommandReply act(const char* action, std::optional<std::string> value = std::nullopt) {
        json args{{"action", action}};
        if (value) args["value"] = *value;
        return call("emr-review", "emr_action", args);
    }
    // Files a question the way a run does and hands back its receiving end.
    platform::OneShotReceiver<bool> ask() {
        // The sender goes where the actions look for it and the receiver goes to the test, so an
        // answer is seen from the asking side.
        auto [sender, receiver] = platform::make_one_shot<bool>();
        state<EmrState>(app).pending_decision.set(std::move(sender));
        // A structured binding is not moved implicitly on return; without std::move this would ask
        // for a copy.
        return std::move(receiver);
    }
};

// The whole text must be a finite number; spaces, units and hexadecimal are refused. What is
// accepted is raised to a whole pixel and held within 80 to 700: "312.75" gives 313, "-5" gives 80
// and "1e3" gives 700. A number too large for a double, such as "1e999", is refused and not
// clamped to 700.
TEST(ReviewHeight, ReadsADecimalNumberAndClampsIt) {
    struct Row {
        const char* value;
        // None means the text is refused; the resize action then leaves the window as it is.
        std::optional<double> height;
    };
    const std::vector<Row> rows{
        // Window sizes are whole logical pixels: a fraction is raised, so the card is never cut.
        {"50", 80},       {"2000", 700},     {"300", 300},     {"312.75", 313},    {"512.4", 513},
        {"79.2", 80},     {"699.01", 700},   {"700.5", 700},   {"+300", 300},      {"1e999", std::nullopt},
        {"-5", 80},       {"1e3", 700},      {"80", 80},       {"700", 700},       {"", std::nullopt},
        {"abc", std::nullopt}, {"300px", std::nullopt}, {" 300", std::nullopt}, {"300 ", std::nullopt},
        {"nan", std::nullopt}, {"NaN", std::nullopt},   {"inf", std::nullopt},  {"-infinity", std::nullopt},
        {"1e400", std::nullopt}, {"+-3", std::nullopt}, {"0x20", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(review_height(row.value), row.height);
    }
}

// The steps share one window and build on each other: "512.4" leaves it 513 high, and that is the
// height the unusable values after it must keep.
TEST_F(EmrFixture, ResizeGivesTheWindow400ByTheClampedHeight) {
    EXPECT_EQ(reply_of(act("resize", "50")), "null");
    EXPECT_EQ(fw.windows().at("emr-review").width, 400);
    EXPECT_EQ(fw.windows().at("emr-review").height, 80);
    EXPECT_EQ(reply_of(act("resize", "2000")), "null");
    EXPECT_EQ(fw.windows().at("emr-review").height, 700);
    EXPECT_EQ(reply_of(act("resize", "512.4")), "null");
    EXPECT_EQ(fw.windows().at("emr-review").height, 513);
    // The last entry is a missing value; it is treated like unreadable text.
    for (auto value : {std::optional<std::string>("tall"), std::optional<std::string>("NaN"), std::optional<std::string>(""),
                       std::optional<std::string>("abc"), std::optional<std::string>("nan"),
                       std::optional<std::string>("1e999"), std::optional<std::string>()}) {
        EXPECT_EQ(reply_of(act("resize", value)), "null");
        EXPECT_EQ(fw.windows().at("emr-review").height, 513);
    }
    EXPECT_EQ(reply_of(act("resize", "-5")), "null");
    EXPECT_EQ(fw.windows().at("emr-review").height, 80);
    // Without the window nothing happens.
    ASSERT_TRUE(fw.remove_window("emr-review"));
    // The reply is the same as after a real resize, so the page cannot tell that the window was
    // gone.
    EXPECT_EQ(reply_of(act("resize", "300")), "null");
}

// Four actions settle the question: only "confirm" says yes, while leaving by "cancel",
// "chooseOther" or "close" says no. The other three, an unknown action among them, must not use it
// up.
TEST_F(EmrFixture, AnswersToThePendingQuestion) {
    struct Row {
        const char* action;
        std::optional<bool> answer;  // none: the question stays open
    };
    for (const Row& row : {Row{"confirm", true}, Row{"cancel", false}, Row{"chooseOther", false}, Row{"close", false},
                           Row{"chooseWait", std::nullopt}, Row{"resize", std::nullopt}, Row{"unknown", std::nullopt}}) {
        SCOPED_TRACE(row.action);
        auto receiver = ask();
        EXPECT_EQ(reply_of(act(row.action)), "null");
        // No waiting: the answer has to be there by the time the action has replied.
        auto got = receiver.wait_for(std::chrono::milliseconds(0));
        if (row.answer) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, *row.answer);
            // An answer takes the sender out of its slot, so one question cannot be answered
            // twice.
            EXPECT_FALSE(state<EmrState>(app).pending_decision.lock()->has_value());
        } else {
            EXPECT_FALSE(got.has_value());
            // A receiver with nothing in it does not prove that the question is still open, so the
            // slot is checked too.
            EXPECT_TRUE(state<EmrState>(app).pending_decision.lock()->has_value());
        }
        // Rows that left the question open still have a sender in the slot; it is removed so that
        // the next row starts clean.
        state<EmrState>(app).pending_decision.take();
    }
    // Without a question the answers change nothing.
    EXPECT_EQ(reply_of(act("confirm")), "null");
}

TEST_F(EmrFixture, CloseForgetsTheKeptTextsAndMarksTheViewClosed) {
    // The texts are stamped with the present time, so expiry cannot be what empties them below.
    state<EmrState>(app).kept_texts.set(KeptTexts{{{"plan", "Rest"}}, Clock::now()});
    state<EmrState>(app).review.lock()->phase = "review";
    // Counted after the view is prepared, so that only what "close" itself sends could change the
    // number.
    const auto events_before = fw.events().size();
    EXPECT_EQ(reply_of(act("close")), "null");
    EXPECT_TRUE(state<EmrState>(app).kept_texts.lock()->texts.empty());
    EXPECT_EQ(state<EmrState>(app).review.lock()->phase, "closed");
    // "closed" is never sent: the card is hidden, and the next screen replaces it.
    EXPECT_EQ(fw.events().size(), events_before);
    EXPECT_FALSE(fw.windows().at("emr-review").visible);
}

// The present time is passed in, so the limit can be tested to the nanosecond without waiting.
TEST(KeptTexts, ExpireOnlyAfterMoreThan600Seconds) {
    const auto stored = Clock::now();
    KeptTexts kept{{{"plan", "Rest"}}, stored};
    // The limit itself still counts as fresh: an age of exactly 600 seconds passes, and one
    // nanosecond more does not.
    EXPECT_FALSE(kept_texts_expired(kept, stored + std::chrono::seconds(600)));
    EXPECT_TRUE(kept_texts_expired(kept, stored + std::chrono::seconds(600) + std::chrono::nanoseconds(1)));
    // Texts with no stored time have no age and do not expire, even five hours on.
    EXPECT_FALSE(kept_texts_expired(KeptTexts{{{"plan", "Rest"}}, std::nullopt}, stored + std::chrono::hours(5)));
}

TEST_F(EmrFixture, CopyPutsTheTextOnTheClipboardWhileItIsKept) {
    state<EmrState>(app).kept_texts.set(KeptTexts{{{"plan", "Rest and fluids"}}, Clock::now()});
    // The value is a key into the kept texts, not the text to copy: "plan" looks up "Rest and
    // fluids".
    EXPECT_EQ(reply_of(act("copy", "plan")), "null");
    ASSERT_EQ(desk.clip.writes().size(), 1u);
    EXPECT_EQ(desk.clip.item("text/plain"), "Rest and fluids");
    EXPECT_EQ(status(), "Copied · click the EMR field and press Ctrl+V");
}

// Four different causes end in the same status text. Only expiry empties the map; after an unknown
// key, a missing key or a refused clipboard the texts stay, so a later copy can still succeed.
TEST_F(EmrFixture, CopyOfNothingOrOfExpiredTextsSaysSendAgain) {
    struct Row {
        const char* name;
        std::optional<std::string> key;
        // Subtracted from the present time to make the stamp. The expired row uses 601 because 600
        // would still be fresh.
        Clock::duration age;
        std::optional<std::string> write_error;
        bool map_emptied;
    };
    const std::vector<Row> rows{
        {"UnknownKey", "assessment", std::chrono::seconds(1), std::nullopt, false},
        {"NoKey", std::nullopt, std::chrono::seconds(1), std::nullopt, false},
        {"Expired", "plan", std::chrono::seconds(601), std::nullopt, true},
        {"ClipboardRefused", "plan", std::chrono::seconds(1), "The clipboard is held by another party.", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Set for every row, including to none, so that a refusal never carries over into another
        // row.
        desk.clip.write_error = row.write_error;
        // Cleared first, because every row expects the same message and one left by the row before
        // would pass the check.
        shared().status.set("");
        state<EmrState>(app).kept_texts.set(KeptTexts{{{"plan", "Rest"}}, Clock::now() - row.age});
        EXPECT_EQ(reply_of(act("copy", row.key)), "null");
        EXPECT_EQ(status(), "Copy expired; send again");
        EXPECT_EQ(state<EmrState>(app).kept_texts.lock()->texts.empty(), row.map_emptied);
    }
    // Checked once for all rows: a refused write leaves no record either.
    EXPECT_TRUE(desk.clip.writes().empty());
}

// A steady clock that moves only when the test says so.
struct HeldClock : ReviewClock {
    // Starting away from zero keeps a stamp taken from this clock distinct from a default time
    // point.
    Clock::time_point at = Clock::time_point{} + std::chrono::hours(2);
    Clock::time_point now() override { return at; }
    // Sleeping moves the time on and returns at once, so code that waits on this clock costs the
    // test no real time.
    void sleep(std::chrono::milliseconds duration) override { at += duration; }
};

// The stamp and the expiry check read the same held clock, so a text's age is exactly what the
// test adds to it.
struct CopyFixture : EmrFixture {
    HeldClock clock;
    void SetUp() override {
        EmrFixture::SetUp();
        set_review_clock(&clock);
        state<EmrState>(app).kept_texts.set(KeptTexts{{{"plan", "Rest and fluids"}}, clock.at});
    }
    void TearDown() override {
        // The program holds a plain pointer to this fixture's clock, so it must be dropped while
        // the clock still exists.
        set_review_clock(nullptr);
        EmrFixture::TearDown();
    }
};

TEST_F(CopyFixture, KeptTextsStayFreshForExactly600SecondsOnTheSteadyClock) {
    // The age is now exactly 600 seconds, the last moment at which a copy works.
    clock.at += std::chrono::seconds(600);
    EXPECT_EQ(reply_of(act("copy", "plan")), "null");
    EXPECT_EQ(status(), "Copied · click the EMR field and press Ctrl+V");
    EXPECT_EQ(desk.clip.writes().size(), 1u);

    // At 600.001 seconds the same request fails, and that failed copy is what empties the map.
    clock.at += std::chrono::milliseconds(1);
    EXPECT_EQ(reply_of(act("copy", "plan")), "null");
    EXPECT_EQ(status(), "Copy expired; send again");
    EXPECT_TRUE(state<EmrState>(app).kept_texts.lock()->texts.empty());
    // Still the one write from the first copy.
    EXPECT_EQ(desk.clip.writes().size(), 1u);
}

// Closing empties the map, so a copy afterwards fails as an expired one does, although the held
// clock has not moved.
TEST_F(CopyFixture, CopyAfterCloseSaysSendAgain) {
    EXPECT_EQ(reply_of(act("close")), "null");
    EXPECT_EQ(reply_of(act("copy", "plan")), "null");
    EXPECT_EQ(status(), "Copy expired; send again");
    EXPECT_TRUE(desk.clip.writes().empty());
}

// Every action, with a question pending or not, from the card or from another window.
TEST_F(EmrFixture, TheActionTableByCaller) {
    std::vector<std::function<void()>> watches;
    // Watch bodies are collected but not run, so a row can count how many were started. This
    // replaces the hook from SetUp.
    set_choose_watch_hooks({{}, [&watches](std::function<void()> body) { watches.push_back(std::move(body)); }});
    struct Row {
        const char* action;
        std::optional<std::string> value;
        std::optional<bool> answer;  // what a pending question hears; none: it stays open
        const char* phase;           // the view's phase afterwards ("review" is where it starts)
        bool watch;                  // a choose watch starts
        bool hidden;                 // the card is hidden
        int height;                  // the card's height afterwards (it starts at 10)
        const char* status;
    };
    // "chooseOther" and "chooseWait" both start a watch and move to "choosing", but only the first
    // answers the question. "changeApp" goes to "choose" with no watch. Action names are
    // case-sensitive, so "Confirm" does nothing, just like an empty name.
    const std::vector<Row> rows{
        {"confirm", {}, true, "review", false, false, 10, ""},
        {"cancel", {}, false, "review", false, false, 10, ""},
        {"chooseOther", {}, false, "choosing", true, false, 10, ""},
        {"chooseWait", {}, std::nullopt, "choosing", true, false, 10, ""},
        {"changeApp", {}, std::nullopt, "choose", false, false, 10, ""},
        {"copy", "plan", std::nullopt, "review", false, false, 10, "Copied · click the EMR field and press Ctrl+V"},
        {"close", {}, false, "closed", false, true, 10, ""},
        {"resize", "300.5", std::nullopt, "review", false, false, 301, ""},
        {"Confirm", {}, std::nullopt, "review", false, false, 10, ""},
        {"", {}, std::nullopt, "review", false, false, 10, ""},
    };
    // Ten actions, with and without a question, from three callers: 60 runs, each set up afresh
    // inside the loop.
    for (const Row& row : rows) {
        for (bool pending : {true, false}) {
            for (const char* caller : {"emr-review", "main", "emr-assist"}) {
                SCOPED_TRACE(std::string(row.action) + (pending ? " pending " : " none ") + caller);
                // Compared as string views, because comparing the two char pointers would compare
                // addresses.
                const bool card = std::string_view(caller) == "emr-review";
                platform::WindowSpec spec;
                spec.label = "emr-review";
                spec.width = 10;
                spec.height = 10;
                spec.visible = true;
                // Closing hides the window and resizing changes it, so each run gets a new visible
                // one of 10 by 10.
                fw.remove_window("emr-review");
                ASSERT_TRUE(fw.create_window(spec).has_value());
                state<EmrState>(app).review.set(EmrReview{"review", "Sent to EMR", "", {}, {}, {}, "", 5});
                // Stamped by the real steady clock, as no review clock is set here, so "plan" is
                // fresh for the copy row.
                state<EmrState>(app).kept_texts.set(KeptTexts{{{"plan", "Rest"}}, std::chrono::steady_clock::now()});
                shared().status.set("");
                watches.clear();
                std::optional<platform::OneShotReceiver<bool>> receiver;
                if (pending) receiver = ask();

                json args{{"action", row.action}};
                if (row.value) args["value"] = *row.value;
                // A call from another window also gets "null"; that it was ignored shows only in
                // the unchanged state checked below.
                EXPECT_EQ(reply_of(call(caller, "emr_action", args)), "null");

                // The optional is tested for holding an answer, not for the answer's value:
                // "cancel" holds false and still counts as answered.
                const bool answered = card && pending && row.answer;
                if (pending) {
                    auto got = receiver->wait_for(std::chrono::milliseconds(0));
                    EXPECT_EQ(got.has_value(), answered);
                    if (answered) {
                        EXPECT_EQ(*got, *row.answer);
                    }
                }
                EXPECT_EQ(state<EmrState>(app).review.lock()->phase, card ? row.phase : "review");
                EXPECT_EQ(watches.size(), card && row.watch ? 1u : 0u);
                EXPECT_EQ(fw.windows().at("emr-review").visible, !(card && row.hidden));
                // For example, "resize" with 300.5 gives 301 from the card and leaves 10 when
                // "main" sends it.
                EXPECT_EQ(fw.windows().at("emr-review").height, card ? row.height : 10);
                EXPECT_EQ(status(), card ? row.status : "");
                state<EmrState>(app).pending_decision.take();
            }
        }
    }
    // The hook refers to the local list of watches, so it is removed before that list goes out of
    // scope.
    set_choose_watch_hooks({});
}

// The reply is compared as text, not as parsed JSON, so the order of the keys and the explicit
// nulls for absent values are part of what the page may rely on.
TEST_F(EmrFixture, GetEmrStateAnswersTheWholeViewInItsKeyOrder) {
    EXPECT_EQ(reply_of(call("emr-review", "get_emr_state")),
              R"({"phase":"","title":"","detail":"","screenPatient":null,"expectedPatient":null,"rows":[],)"
              R"("undoHint":"","elapsedMs":0})");
    {
        // The view is locked for this block only, so the lock is released before the next command
        // reads the same view.
        auto view = state<EmrState>(app).review.lock();
        view->phase = "review";
        view->rows = {{"plan", "Plan", "pasted", std::nullopt, "not confirmed"}};
        view->screenPatient = ScreenPatient{"Ann Lee", std::nullopt, "123", 0.5};
        view->expectedPatient = Patient{"Ann Lee", "1970-01-01", std::nullopt};
        view->elapsedMs = 1200;
    }
    EXPECT_EQ(reply_of(call("emr-review", "get_emr_state")),
              R"({"phase":"review","title":"","detail":"",)"
              R"("screenPatient":{"name":"Ann Lee","dateOfBirth":null,"healthCard":"123","confidence":0.5},)"
              R"("expectedPatient":{"name":"Ann Lee","dateOfBirth":"1970-01-01","healthCard":null},)"
              R"("rows":[{"key":"plan","heading":"Plan","status":"pasted","field":null,"detail":"not confirmed"}],)"
              R"("undoHint":"","elapsedMs":1200})");
}

}  // namespace
}  // namespace tavo
