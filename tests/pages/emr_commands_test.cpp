// The review window's commands: its eight actions, the copy of kept texts with their expiry,
// and the view it reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_support.h"
#include "emr/copy_text.h"
#include "pages/emr_review_size.h"

namespace tavo {
namespace {

using nlohmann::json;
using test::reply_of;
using Clock = std::chrono::steady_clock;

struct EmrFixture : test::CommandFixture {
    void SetUp() override {
        test::CommandFixture::SetUp();
        start();
        open_windows();
    }
    AppCommandReply act(const char* action, std::optional<std::string> value = std::nullopt) {
        json args{{"action", action}};
        if (value) args["value"] = *value;
        return call("emr-review", "emr_action", args);
    }
    // Files a question the way a run does and hands back its receiving end.
    platform::OneShotReceiver<bool> ask() {
        auto [sender, receiver] = platform::make_one_shot<bool>();
        state<EmrState>(app).pending_decision.set(std::move(sender));
        return std::move(receiver);
    }
};

TEST(ReviewHeight, ReadsADecimalNumberAndClampsIt) {
    struct Row {
        const char* value;
        std::optional<double> height;
    };
    const std::vector<Row> rows{
        {"50", 80},       {"2000", 700},     {"300", 300},     {"312.75", 312.75}, {"+300", 300},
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

TEST_F(EmrFixture, ResizeGivesTheWindow400ByTheClampedHeight) {
    EXPECT_EQ(reply_of(act("resize", "50")), "null");
    EXPECT_EQ(fw.windows().at("emr-review").width, 400);
    EXPECT_EQ(fw.windows().at("emr-review").height, 80);
    EXPECT_EQ(reply_of(act("resize", "2000")), "null");
    EXPECT_EQ(fw.windows().at("emr-review").height, 700);
    for (auto value : {std::optional<std::string>("tall"), std::optional<std::string>("NaN"), std::optional<std::string>()}) {
        EXPECT_EQ(reply_of(act("resize", value)), "null");
        EXPECT_EQ(fw.windows().at("emr-review").height, 700);
    }
}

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
        auto got = receiver.wait_for(std::chrono::milliseconds(0));
        if (row.answer) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, *row.answer);
            EXPECT_FALSE(state<EmrState>(app).pending_decision.lock()->has_value());
        } else {
            EXPECT_FALSE(got.has_value());
            EXPECT_TRUE(state<EmrState>(app).pending_decision.lock()->has_value());
        }
        state<EmrState>(app).pending_decision.take();
    }
    // Without a question the answers change nothing.
    EXPECT_EQ(reply_of(act("confirm")), "null");
}

TEST_F(EmrFixture, CloseForgetsTheKeptTextsAndMarksTheViewClosed) {
    state<EmrState>(app).kept_texts.set(KeptTexts{{{"plan", "Rest"}}, Clock::now()});
    state<EmrState>(app).review.lock()->phase = "review";
    EXPECT_EQ(reply_of(act("close")), "null");
    EXPECT_TRUE(state<EmrState>(app).kept_texts.lock()->texts.empty());
    EXPECT_EQ(state<EmrState>(app).review.lock()->phase, "closed");
}

TEST(KeptTexts, ExpireOnlyAfterMoreThan600Seconds) {
    const auto stored = Clock::now();
    KeptTexts kept{{{"plan", "Rest"}}, stored};
    EXPECT_FALSE(kept_texts_expired(kept, stored + std::chrono::seconds(600)));
    EXPECT_TRUE(kept_texts_expired(kept, stored + std::chrono::seconds(600) + std::chrono::nanoseconds(1)));
    EXPECT_FALSE(kept_texts_expired(KeptTexts{{{"plan", "Rest"}}, std::nullopt}, stored + std::chrono::hours(5)));
}

TEST_F(EmrFixture, CopyPutsTheTextOnTheClipboardWhileItIsKept) {
    state<EmrState>(app).kept_texts.set(KeptTexts{{{"plan", "Rest and fluids"}}, Clock::now()});
    EXPECT_EQ(reply_of(act("copy", "plan")), "null");
    ASSERT_EQ(desk.clip.writes().size(), 1u);
    EXPECT_EQ(desk.clip.item("text/plain"), "Rest and fluids");
    EXPECT_EQ(status(), "Copied · click the EMR field and press Ctrl+V");
}

TEST_F(EmrFixture, CopyOfNothingOrOfExpiredTextsSaysSendAgain) {
    struct Row {
        const char* name;
        std::optional<std::string> key;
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
        desk.clip.write_error = row.write_error;
        shared().status.set("");
        state<EmrState>(app).kept_texts.set(KeptTexts{{{"plan", "Rest"}}, Clock::now() - row.age});
        EXPECT_EQ(reply_of(act("copy", row.key)), "null");
        EXPECT_EQ(status(), "Copy expired; send again");
        EXPECT_EQ(state<EmrState>(app).kept_texts.lock()->texts.empty(), row.map_emptied);
    }
    EXPECT_TRUE(desk.clip.writes().empty());
}

TEST_F(EmrFixture, GetEmrStateAnswersTheWholeViewInItsKeyOrder) {
    EXPECT_EQ(reply_of(call("emr-review", "get_emr_state")),
              R"({"phase":"","title":"","detail":"","screenPatient":null,"expectedPatient":null,"rows":[],)"
              R"("undoHint":"","elapsedMs":0})");
    {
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
