// The pass's status port on the card: step, total and detail change, the rest of the view stays.
#include <gtest/gtest.h>

#include "assist/assist_session.h"
#include "assist_fixture.h"

namespace assist_test {
namespace {

struct SessionStatus : AssistFixture {};

TEST_F(SessionStatus, ThePublishedStatusChangesOnlyStepTotalAndDetail) {
    // The view starts with a total of 4, so the std::nullopt expected below proves that the
    // session clears the total instead of leaving the old one.
    assist().view.set(tavo::AssistView{"working", "run", "Visit", "Visit · running", "Starting…", 0, 4, {}, {}, {}});
    auto sink = tavo::assist::assist_status_sink(app());
    tavo::assist::AssistSession session;
    session.status_sink = sink;
    // The step shown is one more than the actions counted, so 2 here gives step 3 in the expected
    // view.
    session.action_count = 2;
    tavo::assist::session_status(session, "Waiting for the EMR window to come to the front…");
    const tavo::AssistView expected{"working", "run", "Visit", "Visit · running",
                                    "Waiting for the EMR window to come to the front…", 3, std::nullopt, {}, {}, {}};
    EXPECT_EQ(view(), expected);
    ASSERT_EQ(emitted().size(), 1u);
    EXPECT_NE(emitted()[0].find("\"step\":3"), std::string::npos) << emitted()[0];

    // Published straight through the sink, a status can carry a total: 9 replaces the empty one.
    sink->publish({5, 9, "Step 5 of 9"});
    EXPECT_EQ(view().total, 9u);
    EXPECT_EQ(view().phase, "working");
}

}  // namespace
}  // namespace assist_test
