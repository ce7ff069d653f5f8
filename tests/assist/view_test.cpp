// The view as the card and get_assist_state receive it, with text read from other
// applications that is not UTF-8.
#include <gtest/gtest.h>

#include "assist/assist_view_json.h"
#include "assist/assist_window.h"
#include "assist_fixture.h"

namespace assist_test {
namespace {

TEST_F(AssistFixture, TextThatIsNotUtf8IsReplacedNeverThrown) {
    tavo::write_assist_view(app(), [](tavo::AssistView& view) {
        view.phase = "stop";
        // The byte 0xff cannot occur in UTF-8, and 0xc3 below opens a two-byte sequence that never
        // ends. Each becomes U+FFFD, the bytes ef bf bd expected further down.
        view.flow = "Visit \xff basics";
        view.screenPatient = tavo::ScreenPatient{"Ann \xc3", std::nullopt, std::nullopt, 0.5};
    });
    ASSERT_EQ(emitted().size(), 1u);
    // The parser itself rejects bytes that are not UTF-8, so getting past this line already shows
    // that the payload was cleaned before it was emitted.
    const json payload = json::parse(fw().events().back().payload_json);
    EXPECT_EQ(payload["flow"], "Visit \xef\xbf\xbd basics");
    EXPECT_EQ(payload["screenPatient"]["name"], "Ann \xef\xbf\xbd");

    tavo::AppCommandReply reply;
    // The second way out: the same view is asked for by command instead of arriving as an event.
    ASSERT_NO_THROW(reply = tavo::dispatch_app_command(app(), "emr-assist", "tavo-page://local", "get_assist_state",
                                                       json::object()));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)["phase"], "stop");
    // The replace handler makes dump() substitute bad bytes, where the default strict handler
    // would throw.
    EXPECT_NO_THROW((void)reply->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

TEST_F(AssistFixture, TheViewGoesToTheCardOnly) {
    tavo::write_assist_view(app(), [](tavo::AssistView& view) { view.phase = "working"; });
    ASSERT_EQ(fw().events().size(), 1u);
    EXPECT_EQ(fw().events()[0].window, "emr-assist");
    EXPECT_EQ(fw().events()[0].event, "assist-state");
}

}  // namespace
}  // namespace assist_test
