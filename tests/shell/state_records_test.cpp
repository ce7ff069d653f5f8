// The shared records' building blocks (locked values, reply slots, one-shot answers) and the
// at-start values that later logic relies on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "assist/assist_state.h"
#include "dictation/ptt_state.h"
#include "dictation/visit_state.h"
#include "emr/emr_state.h"
#include "emr/received_note.h"
#include "platform/locked.h"
#include "platform/reply_slots.h"

namespace tavo {
namespace {

using namespace std::chrono_literals;
using platform::OneShotEnd;

// Never reached in a sound run; a faulty channel fails the test (timed out) instead of hanging.
constexpr auto kNeverReached = 30s;

BridgeReply ok(int n) { return nlohmann::json{{"n", n}}; }

EmrReview in_phase(std::string phase) {
    EmrReview view;
    view.phase = std::move(phase);
    return view;
}

// --- reply slots ---------------------------------------------------------------------------

TEST(ReplySlots, AnswerFiledBeforeTheWaitIsTakenAtOnce) {
    PendingReplies slots;
    auto waiter = slots.file(5);
    EXPECT_TRUE(slots.deliver(5, ok(1)));
    auto got = waiter.wait_for(kNeverReached);
    ASSERT_TRUE(got.has_value());
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ((**got)["n"], 1);
    EXPECT_FALSE(slots.contains(5));
}

TEST(ReplySlots, AnswerFromAnotherThreadWakesTheWaiter) {
    PendingReplies slots;
    auto waiter = slots.file(7);
    std::thread answerer([&] {
        std::this_thread::sleep_for(20ms);
        slots.deliver(7, BridgeReply(std::unexpected(std::string("request failed"))));
    });
    auto got = waiter.wait_for(kNeverReached);
    answerer.join();
    ASSERT_TRUE(got.has_value());
    ASSERT_FALSE(got->has_value());
    EXPECT_EQ(got->error(), "request failed");
}

TEST(ReplySlots, UnknownIdAndSecondAnswerFindNobody) {
    PendingReplies slots;
    auto waiter = slots.file(1);
    EXPECT_FALSE(slots.deliver(2, ok(2)));  // never filed
    EXPECT_TRUE(slots.contains(1));         // the filed slot is untouched
    EXPECT_TRUE(slots.deliver(1, ok(1)));
    EXPECT_FALSE(slots.deliver(1, ok(3)));  // answered already
    auto got = waiter.wait_for(0ms);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ((**got)["n"], 1);
}

TEST(ReplySlots, WaitTimesOutAndALateAnswerIsDropped) {
    PendingReplies slots;
    auto waiter = slots.file(3);
    auto got = waiter.wait_for(5ms);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), OneShotEnd::TimedOut);
    EXPECT_FALSE(slots.contains(3));
    EXPECT_FALSE(slots.deliver(3, ok(1)));
}

TEST(ReplySlots, AnswerTakenOutJustAsTheWaiterGivesUpIsRefused) {
    // The deliverer may take the slot out of the table before the waiter removes it; the
    // channel itself must then refuse, or the answer would look delivered to nobody.
    auto [sender, receiver] = platform::make_one_shot<BridgeReply>();
    EXPECT_EQ(receiver.wait_for(0ms).error(), OneShotEnd::TimedOut);
    EXPECT_FALSE(sender.send(ok(1)));
}

TEST(ReplySlots, WaiterDroppedUnusedLeavesNoSlot) {
    // A request whose script could not be evaluated returns without waiting.
    PendingReplies slots;
    { auto waiter = slots.file(9); }
    EXPECT_FALSE(slots.contains(9));
    EXPECT_FALSE(slots.deliver(9, ok(1)));
}

TEST(ReplySlots, RefilingAnIdClosesTheOlderWaiter) {
    PendingReplies slots;
    auto older = slots.file(4);
    auto newer = slots.file(4);
    EXPECT_EQ(older.wait_for(kNeverReached).error(), OneShotEnd::Closed);
    EXPECT_TRUE(slots.contains(4));  // the older waiter's end does not remove the newer slot
    EXPECT_TRUE(slots.deliver(4, ok(2)));
    EXPECT_EQ((**newer.wait_for(0ms))["n"], 2);
}

TEST(ReplySlots, UnrepresentableDeadlineWaitsWithoutOne) {
    PendingReplies slots;
    auto waiter = slots.file(11);
    std::thread answerer([&] {
        std::this_thread::sleep_for(20ms);
        slots.deliver(11, ok(11));
    });
    auto got = waiter.wait_for(std::chrono::hours::max());
    answerer.join();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ((**got)["n"], 11);
}

// --- the yes/no question -----------------------------------------------------------------

TEST(PendingDecision, AnsweredOnceThroughTheRecord) {
    EmrState emr;
    auto [sender, receiver] = platform::make_one_shot<bool>();
    emr.pending_decision.set(std::move(sender));

    auto taken = emr.pending_decision.take();
    ASSERT_TRUE(taken.has_value());
    EXPECT_TRUE(taken->send(true));
    EXPECT_FALSE(emr.pending_decision.take().has_value());  // a second answer finds nothing
    EXPECT_EQ(receiver.wait_for(0ms), true);
}

TEST(PendingDecision, ReplacedQuestionEndsTheOldWaitAtOnce) {
    AssistState assist;
    auto [first, first_answer] = platform::make_one_shot<bool>();
    assist.pending_question.set(std::move(first));
    std::thread replacer([&] {
        std::this_thread::sleep_for(20ms);
        auto [second, second_answer] = platform::make_one_shot<bool>();
        assist.pending_question.set(std::move(second));  // drops the first sender
    });
    auto got = first_answer.wait_for(kNeverReached);
    replacer.join();
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), OneShotEnd::Closed);
}

// --- locked values ---------------------------------------------------------------------------

TEST(Locked, CopiesOutAndWritesWhole) {
    platform::Locked<EmrReview> review;
    review.lock()->phase = "working";

    EmrReview copy = review.get();
    copy.phase = "changed outside";
    EXPECT_EQ(review.get().phase, "working");  // the copy is the caller's own

    review.set(in_phase("review"));
    EXPECT_EQ(review.exchange(in_phase("closed")).phase, "review");
    EXPECT_EQ(review.take().phase, "closed");
    EXPECT_EQ(review.get(), EmrReview{});
}

TEST(Locked, GuardExcludesOtherWriters) {
    platform::Locked<std::uint64_t> counter;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                auto value = counter.lock();
                *value = *value + 1;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(counter.get(), 16000u);
}

TEST(BusyFlag, OneOfManyTriggersWins) {
    EmrState emr;
    std::atomic<int> started{0};
    std::vector<std::thread> triggers;
    for (int t = 0; t < 8; ++t) {
        triggers.emplace_back([&] {
            if (!emr.busy.exchange(true)) ++started;
        });
    }
    for (auto& trigger : triggers) trigger.join();
    EXPECT_EQ(started.load(), 1);
}

// --- at-start values -------------------------------------------------------------------------

TEST(StateRecords, StartEmpty) {
    const auto base = std::chrono::steady_clock::now() - 5s;
    EmrState emr;
    AssistState assist;
    PttState ptt(base);
    VisitState visit;
    ReceivedNote note;

    struct Case {
        const char* name;
        std::function<bool()> holds;
    };
    const Case cases[] = {
        {"received note: no note", [&] { return !note.has_note() && !note.html && !note.clipboard_text; }},
        {"received note: first section, no mark", [&] { return note.section_cursor == 0 && !note.from_clipboard; }},
        {"emr: first request id 1", [&] { return emr.next_request_id.load() == 1; }},
        {"emr: not busy", [&] { return !emr.busy.load(); }},
        {"emr: empty review view", [&] { return emr.review.get() == EmrReview{}; }},
        {"emr: no question, no kept texts",
         [&] { return !emr.pending_decision.take() && !emr.kept_texts.get().stored_at; }},
        {"emr: latest visit, no patients",
         [&] { return !emr.send_visit_id.get() && emr.expected_patients.get().empty(); }},
        {"assist: first request id 1", [&] { return assist.next_request_id.load() == 1; }},
        {"assist: not running, not stopping", [&] { return !assist.running.load() && !assist.stop_flag->load(); }},
        {"assist: view step 0, no total",
         [&] {
             auto view = assist.view.get();
             return view.phase.empty() && view.step == 0 && !view.total && view.flows.empty() &&
                    !view.screenPatient && !view.expectedPatient;
         }},
        {"assist: no cache", [&] { return !assist.flows_cache.get(); }},
        {"ptt: clock base as given", [&] { return ptt.clock_base == base; }},
        {"ptt: key session idle", [&] { return ptt.key_session.get().status == KeySessionStatus::Idle; }},
        {"ptt: bar invisible", [&] { return !ptt.hud.get().visible && ptt.hud.get().phase.empty(); }},
        {"ptt: account unknown, dictation off",
         [&] {
             auto account = ptt.account.get();
             return !account.known && !account.enabled && !account.account_id;
         }},
        {"ptt: bar geometry",
         [&] { return ptt.bar_height.get() == 76 && ptt.bar_width.get() == 784 && ptt.pill_height.get() == 76; }},
        {"ptt: no shortcuts registered", [&] { return !ptt.ptt_shortcut.get() && !ptt.box_shortcut.get(); }},
        {"ptt: no last report", [&] { return !ptt.last_report_visit.get(); }},
        {"visit: idle, clock standing",
         [&] {
             auto recording = visit.recording.get();
             return recording.status == VisitStatus::Idle && !recording.running_since && recording.elapsed_ms == 0;
         }},
        {"visit: no capture, not available", [&] { return !visit.call_audio.get() && !visit.visit_mode.load(); }},
    };
    for (const auto& c : cases) EXPECT_TRUE(c.holds()) << c.name;
}

}  // namespace
}  // namespace tavo
