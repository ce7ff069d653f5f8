// The command frame (argument reading and its refusals, unknown names, caller checks) and the
// shell and note bodies, against the fake framework.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_support.h"
#include "pages/app_invoke.h"

namespace tavo {
namespace {

using nlohmann::json;
using test::reply_of;

// One call and its reply. gtest appends name to the test's name, so it must be unique in the table
// and hold only letters, digits and underscores.
struct FrameCase {
    const char* name;
    const char* command;
    json args;
    std::string expected;  // the reply's text, or "error: " and the refusal
};

// Joins the command fixture with one table row as parameter, so each row starts from a fresh
// fixture and no state passes from one row to the next.
class CommandFrame : public test::CommandFixture, public ::testing::WithParamInterface<FrameCase> {};

// Each row is called from the main window with the windows already open. What varies is only the
// command name and its arguments, so a refusal here comes from the name or from reading the
// arguments.
TEST_P(CommandFrame, ReadsArgumentsBeforeTheBody) {
    start();
    open_windows();
    const FrameCase& row = GetParam();
    EXPECT_EQ(reply_of(call("main", row.command, row.args)), row.expected);
}

// 0xC3 opens a two-byte UTF-8 character (C3 A9 would be "é"), and here the string ends right after
// it. The text is therefore invalid at its last byte only, which a check that stops early would
// miss.
const std::string bad_utf8 = std::string("caf\xC3", 4);

// The texts are compared whole, so a changed word in a refusal breaks a row. The rows separate
// cases that look alike: an absent key is "missing", null for a required text is a wrong type,
// null for the optional status passes, and null for an event counts as present. The status has to
// fit 16 bits: 65535 is taken, 65536 and -1 are invalid values, and 200.5 is an invalid type. Keys
// a command does not know are not examined, even when they hold broken UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandFrame,
    ::testing::Values(
        FrameCase{"UnknownName", "get_secrets", json::object(), "error: Command get_secrets not found"},
        FrameCase{"NameIsCaseSensitive", "UI_LOG", {{"message", "x"}}, "error: Command UI_LOG not found"},
        FrameCase{"MissingText", "ui_log", json::object(), "error: command ui_log missing required key message"},
        FrameCase{"ArgsNotAnObject", "ui_log", json::array({"x"}), "error: command ui_log missing required key message"},
        FrameCase{"TextOfWrongType", "ui_log", {{"message", 5}},
                  "error: invalid args `message` for command `ui_log`: invalid type: integer `5`, expected a string"},
        FrameCase{"NullForRequiredText", "open_sign_in", {{"url", nullptr}},
                  "error: invalid args `url` for command `open_sign_in`: invalid type: null, expected a string"},
        FrameCase{"TextNotUtf8", "ui_log", {{"message", bad_utf8}},
                  "error: invalid args `message` for command `ui_log`: invalid value: text that is not UTF-8, "
                  "expected a string"},
        FrameCase{"UnknownKeysIgnored", "ui_log", {{"message", "hi"}, {"level", {{"deep", bad_utf8}}}}, "null"},
        FrameCase{"BooleanOfWrongType", "open_tavo", {{"newVisit", "yes"}},
                  "error: invalid args `newVisit` for command `open_tavo`: invalid type: string \"yes\", expected a "
                  "boolean"},
        FrameCase{"MissingBoolean", "receive_note", {{"text", "note"}},
                  "error: command receive_note missing required key viaClipboard"},
        FrameCase{"OptionalTextOfWrongType", "receive_note", {{"text", "note"}, {"viaClipboard", false}, {"html", 1}},
                  "error: invalid args `html` for command `receive_note`: invalid type: integer `1`, expected a string"},
        FrameCase{"StatusAboveU16", "page_loaded", {{"status", 65536}},
                  "error: invalid args `status` for command `page_loaded`: invalid value: integer `65536`, expected u16"},
        FrameCase{"StatusNegative", "page_loaded", {{"status", -1}},
                  "error: invalid args `status` for command `page_loaded`: invalid value: integer `-1`, expected u16"},
        FrameCase{"StatusFloat", "page_loaded", {{"status", 200.5}},
                  "error: invalid args `status` for command `page_loaded`: invalid type: floating point `200.5`, "
                  "expected u16"},
        FrameCase{"StatusAtTheTop", "page_loaded", {{"status", 65535}}, "null"},
        FrameCase{"StatusNull", "page_loaded", {{"status", nullptr}}, "null"},
        FrameCase{"EventMissing", "ptt_event", json::object(), "error: command ptt_event missing required key event"},
        FrameCase{"EventAnyValue", "emr_event", {{"event", nullptr}}, "null"},
        FrameCase{"EnvironmentWrongCase", "set_environment", {{"environment", "Staging"}},
                  "error: invalid args `environment` for command `set_environment`: unknown variant `Staging`, "
                  "expected `staging` or `production`"},
        FrameCase{"SettingsUnreadable", "save_settings", {{"settings", {{"environment", "Staging"}}}},
                  "error: invalid args `settings` for command `save_settings`: unknown variant `Staging`, expected "
                  "`staging` or `production`"},
        FrameCase{"ValuesNotAMap", "receive_assist_values", {{"flow", "f"}, {"values", json::array()}},
                  "error: invalid args `values` for command `receive_assist_values`: invalid type: sequence, "
                  "expected a map"},
        FrameCase{"ValueNotText", "receive_assist_values", {{"flow", "f"}, {"values", {{"plan", 3}}}},
                  "error: invalid args `values` for command `receive_assist_values`: invalid type: integer `3`, "
                  "expected a string"},
        FrameCase{"ContextNotARecord", "receive_assist_values",
                  {{"flow", "f"}, {"values", json::object()}, {"context", "visit"}},
                  "error: invalid args `context` for command `receive_assist_values`: invalid type: string "
                  "\"visit\", expected struct AssistContext"},
        FrameCase{"ContextPatientWithoutName", "receive_assist_values",
                  {{"flow", "f"}, {"values", json::object()}, {"context", {{"patient", {{"healthCard", "1"}}}}}},
                  "error: invalid args `context` for command `receive_assist_values`: missing field `name`"},
        FrameCase{"ActionMissing", "emr_action", {{"value", "x"}}, "error: command emr_action missing required key action"},
        FrameCase{"NoArgumentsNeeded", "request_accessibility", json::object(), "true"},
        FrameCase{"AccessibilitySettings", "open_accessibility_settings", {{"anything", 1}}, "null"}),
    [](const auto& info) { return std::string(info.param.name); });

// Commands whose body hears one window only: another window's call is answered null and
// changes nothing; only `receive_note` and `receive_assist_values` refuse with a text.
struct CallerCase {
    // Becomes the test's suffix in gtest, under the same limits as in FrameCase.
    const char* name;
    // The window the call claims to come from. In each row it is one that the command does not
    // listen to.
    const char* label;
    const char* command;
    json args;
    // "null" for a call that is silently ignored, or "error: " and the refusal.
    std::string expected;
};

// Same arrangement as CommandFrame, with a row that also chooses the calling window.
class CallerChecks : public test::CommandFixture, public ::testing::WithParamInterface<CallerCase> {};

// A reply of "null" alone would not show that a call was ignored, since an accepted call can
// answer the same. So every row is also checked against all the state that one of the commands
// could have touched.
TEST_P(CallerChecks, OtherWindowsAreIgnoredOrRefused) {
    start();
    open_windows();
    // Gives the copy row something to copy: with a text kept under "plan", a copy that was let
    // through could reach the clipboard. It also makes a loss of the kept texts visible, as their
    // number would fall from 1 to 0.
    state<EmrState>(app).kept_texts.set(KeptTexts{{{"plan", "Plan text"}}, std::chrono::steady_clock::now()});
    const CallerCase& row = GetParam();
    EXPECT_EQ(reply_of(call(row.label, row.command, row.args)), row.expected);
    // The two receive_note rows must leave no note behind, whether they were refused for the
    // caller or for the arguments.
    EXPECT_FALSE(shared().received_note.lock()->has_note());
    EXPECT_TRUE(state<AssistState>(app).flow_values.lock()->empty());
    // The review window still has the height it was opened with. The resize row asks for 300, so a
    // call let through from the main window would show here.
    EXPECT_EQ(fw.windows().at("emr-review").height, 10);
    // Still the one text put in above, so no ignored call dropped or replaced it.
    EXPECT_EQ(state<EmrState>(app).kept_texts.lock()->texts.size(), 1u);
    EXPECT_EQ(state<EmrState>(app).review.lock()->phase, "");
    // Nothing was written to the clipboard, which matters most for the copy row, whose "plan" text
    // does exist.
    EXPECT_TRUE(desk.clip.writes().empty());
}

// NoteFromSettingsWithBadArgs fixes the order of the checks: the settings window may not send a
// note at all, yet with viaClipboard absent it hears about the missing key and not "not allowed".
// Arguments are read first, the caller is judged after. In the other rows the arguments are valid,
// so the answer depends on the window alone.
INSTANTIATE_TEST_SUITE_P(
    Table, CallerChecks,
    ::testing::Values(
        CallerCase{"NoteFromSettings", "settings", "receive_note", {{"text", "note"}, {"viaClipboard", true}},
                   "error: not allowed"},
        CallerCase{"NoteFromSettingsWithBadArgs", "settings", "receive_note", {{"text", "note"}},
                   "error: command receive_note missing required key viaClipboard"},
        CallerCase{"ValuesFromAssistWindow", "emr-assist", "receive_assist_values",
                   {{"flow", "f"}, {"values", {{"plan", "rest"}}}}, "error: not allowed"},
        CallerCase{"PageLoadedFromSettings", "settings", "page_loaded", {{"status", 200}}, "null"},
        CallerCase{"PttEventFromBar", "ptt-hud", "ptt_event", {{"event", {{"type", "ready"}}}}, "null"},
        CallerCase{"HudActionFromMain", "main", "hud_action", {{"action", "guide"}}, "null"},
        CallerCase{"ResizeFromMain", "main", "emr_action", {{"action", "resize"}, {"value", "300"}}, "null"},
        CallerCase{"CloseFromAssistWindow", "emr-assist", "emr_action", {{"action", "close"}}, "null"},
        CallerCase{"CopyFromMain", "main", "emr_action", {{"action", "copy"}, {"value", "plan"}}, "null"},
        CallerCase{"AssistActionFromMain", "main", "assist_action", {{"action", "stop"}}, "null"},
        CallerCase{"EmrEventFromReview", "emr-review", "emr_event", {{"event", {{"id", 1}, {"ok", true}}}}, "null"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- ui_log --------------------------------------------------------------------------------

using UiLog = test::CommandFixture;

// The limit counts characters, not bytes. A euro sign takes 3 bytes in UTF-8, so 250 of them are
// 750 bytes and the logged 200 are 600. A cut at byte 200 would fall inside the 67th sign, as 66
// signs end at byte 198.
TEST_F(UiLog, KeepsTheFirst200CharactersNeverSplittingOne) {
    start();
    struct Row {
        std::string message;
        std::string logged;
    };
    std::string euros;
    for (int i = 0; i < 250; ++i) euros += "€";
    std::string first_200_euros;
    for (int i = 0; i < 200; ++i) first_200_euros += "€";
    // Two messages over the limit, one exactly at it that must stay whole, and an empty one that
    // still leaves a line with the bare prefix.
    const std::vector<Row> rows{
        {std::string(250, 'a'), "ui: " + std::string(200, 'a')},
        {euros, "ui: " + first_200_euros},
        {std::string(200, 'b'), "ui: " + std::string(200, 'b')},
        {"", "ui: "},
    };
    for (const auto& row : rows) {
        // The fixture gathers log lines across calls, so without this the comparison below would
        // also see the lines of earlier rows.
        lines.clear();
        EXPECT_EQ(reply_of(call("settings", "ui_log", {{"message", row.message}})), "null");
        // Compared as a whole list: the message must give exactly one line, not just one that
        // matches.
        EXPECT_EQ(logged_with("ui:"), std::vector<std::string>{row.logged});
    }
}

// --- receive_note --------------------------------------------------------------------------

using ReceiveNote = test::CommandFixture;

// Follows one note through all its effects: the stored record, the reply to the page, the status
// text and the event that carries the status to the main window.
TEST_F(ReceiveNote, StoresTheNoteSetsTheStatusAndAnswersHowToPaste) {
    Settings settings = default_settings();
    // Key names as the settings store them. The reply and the status must show the readable form,
    // "Ctrl+Shift+B".
    settings.hotkeys.paste = "Control+Shift+KeyB";
    settings.sectionMode = true;
    start(settings);
    open_windows();
    // Stands for what the user had copied before the note came. As the note does not come through
    // the clipboard, this text must be remembered beside it.
    desk.clip.copy_text_elsewhere("something copied before");

    // Text and HTML both arrive with outer blanks, and the text with CR LF line ends. Stored, the
    // text is trimmed and has plain LF: "  Subjective:\r\nCough\r\n" becomes "Subjective:\nCough".
    auto reply = call("main", "receive_note",
                      {{"text", "  Subjective:\r\nCough\r\n"}, {"viaClipboard", false}, {"html", "  <p>Cough</p> "}});
    EXPECT_EQ(reply_of(reply), R"({"hotkey":"Ctrl+Shift+B","sectionMode":true})");

    ReceivedNote note = shared().received_note.get();
    EXPECT_EQ(note.text, "Subjective:\nCough");
    EXPECT_EQ(note.html, "<p>Cough</p>");
    EXPECT_EQ(note.clipboard_text, "something copied before");
    EXPECT_EQ(note.from_clipboard, false);
    EXPECT_TRUE(note.touched_at.has_value());
    EXPECT_EQ(status(), "Note ready · Ctrl+Shift+B");
    // Other events may have been sent as well, so the whole list is searched for one that matches.
    // The payload is JSON, which is why the expected text includes its quotation marks.
    bool emitted = false;
    for (const auto& event : fw.events())
        emitted |= event.window == "main" && event.event == "tavo-status" && event.payload_json == R"("Note ready · Ctrl+Shift+B")";
    EXPECT_TRUE(emitted);
}

// With viaClipboard set, the older copy is passed over and the note counts as the clipboard's
// text. It is kept in its normalised form, with LF in place of CR LF, and an absent html stays
// absent.
TEST_F(ReceiveNote, ViaClipboardTakesTheNoteItselfAsTheClipboardText) {
    start();
    desk.clip.copy_text_elsewhere("an older copy");
    ASSERT_TRUE(call("main", "receive_note", {{"text", "Plan:\r\nRest"}, {"viaClipboard", true}}).has_value());
    EXPECT_EQ(shared().received_note.get().clipboard_text, "Plan:\nRest");
    EXPECT_EQ(shared().received_note.get().html, std::nullopt);
}

// The cap is 200,000: one more and the clipboard text is left out, while the note itself is still
// accepted.
TEST_F(ReceiveNote, AForeignClipboardTextOverTheCapIsNotRemembered) {
    start();
    desk.clip.copy_text_elsewhere(std::string(200'001, 'x'));
    ASSERT_TRUE(call("main", "receive_note", {{"text", "Plan: rest"}, {"viaClipboard", false}}).has_value());
    EXPECT_EQ(shared().received_note.get().clipboard_text, std::nullopt);

    // Exactly at the cap the text is kept. The note is the same as in the first call, so this also
    // shows that the clipboard text is taken anew when an unchanged note is sent again.
    desk.clip.copy_text_elsewhere(std::string(200'000, 'x'));
    ASSERT_TRUE(call("main", "receive_note", {{"text", "Plan: rest"}, {"viaClipboard", false}}).has_value());
    EXPECT_EQ(shared().received_note.get().clipboard_text, std::string(200'000, 'x'));
}

// The two limits act differently. A text that is blank or too long refuses the whole call, while
// HTML that is blank or too long is dropped and the note is stored without it.
TEST_F(ReceiveNote, LimitsOnTextAndHtml) {
    struct Row {
        const char* name;
        std::string text;
        std::optional<std::string> html;
        bool stored;
        bool html_kept;
    };
    std::string accents;
    for (int i = 0; i < 200'000; ++i) accents += "é";  // 400,000 bytes, 200,000 characters
    // The 7 is the length of the two tags, 3 for the opening and 4 for the closing one, which
    // brings the whole to 2,000,000 bytes.
    const std::string html_limit = "<p>" + std::string(2'000'000 - 7, 'x') + "</p>";
    ASSERT_EQ(html_limit.size(), 2'000'000u);
    // Text is counted in characters: the accented row has 400,000 bytes and passes, and one more
    // "é" fails. HTML is measured before trimming: the row one byte over ends in a blank that
    // trimming would remove, and is still dropped.
    const std::vector<Row> rows{
        {"Spaces", "   ", std::nullopt, false, false},
        {"WhiteSpaceOfAllKinds", " \t\r\n\u00A0\u2003", std::nullopt, false, false},
        {"Exactly200000", std::string(200'000, 'a'), std::nullopt, true, false},
        {"OneMore", std::string(200'001, 'a'), std::nullopt, false, false},
        {"CountedInCharacters", accents, std::nullopt, true, false},
        {"CharactersOneMore", accents + "é", std::nullopt, false, false},
        {"HtmlAtTheLimit", "note", html_limit, true, true},
        {"HtmlOneByteMore", "note", html_limit + " ", true, false},
        {"BlankHtml", "note", std::string("  \n "), true, false},
    };
    start();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the note of the row before, or a refused row would find that one and look as if
        // it had been stored.
        shared().received_note.set(ReceivedNote{});
        json args{{"text", row.text}, {"viaClipboard", true}};
        // The key is added only when the row has HTML, so the other rows test an absent key and
        // not a null one.
        if (row.html) args["html"] = *row.html;
        auto reply = call("main", "receive_note", args);
        ReceivedNote note = shared().received_note.get();
        if (row.stored) {
            EXPECT_TRUE(reply.has_value()) << reply_of(reply);
            EXPECT_TRUE(note.has_note());
            EXPECT_EQ(note.html.has_value(), row.html_kept);
        } else {
            EXPECT_EQ(reply_of(reply), "error: empty or too large");
            EXPECT_FALSE(note.has_note());
        }
    }
}

// Sending a note again must not lose the user's place in its sections. Sameness is judged on the
// normalised text.
TEST_F(ReceiveNote, TheSameTextKeepsTheSectionPlaceAndAnotherStartsOver) {
    start();
    ASSERT_TRUE(call("main", "receive_note", {{"text", "S: a\nP: b"}, {"viaClipboard", true}}).has_value());
    // Set by hand to stand for one section already pasted. Any value but 0 would do, as 0 is what
    // a new note starts with.
    shared().received_note.lock()->section_cursor = 1;
    // Differs from the first call only in its CR LF, which becomes LF before the comparison, so
    // the place stays at 1.
    ASSERT_TRUE(call("main", "receive_note", {{"text", "S: a\r\nP: b"}, {"viaClipboard", true}}).has_value());
    EXPECT_EQ(shared().received_note.get().section_cursor, 1u);
    ASSERT_TRUE(call("main", "receive_note", {{"text", "S: other"}, {"viaClipboard", true}}).has_value());
    EXPECT_EQ(shared().received_note.get().section_cursor, 0u);
}

// --- open_tavo and the channel ------------------------------------------------------------

using Channel = test::CommandFixture;

// Goes through the installed handler, where arguments arrive as JSON text and the answer leaves as
// text. The other tests pass ready JSON values and so skip that parsing.
TEST_F(Channel, HandlerParsesArgumentsAndAnswersCompactJsonOrTheError) {
    start();
    install_app_command_handler(app);
    auto ok = fw.play_call({"settings", "tavo-page://local", "tavo-page://local/settings.html", "request_accessibility", "{}"});
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.value, "true");
    // The arguments are the JSON value null, not an object. That is accepted for a command that
    // reads none.
    auto state_reply = fw.play_call({"settings", "tavo-page://local", "", "get_state", "null"});
    ASSERT_TRUE(state_reply.ok) << state_reply.error;
    EXPECT_TRUE(state_reply.value.starts_with(R"({"settings":{"version":1,)")) << state_reply.value;
    EXPECT_EQ(state_reply.value.find(' '), std::string::npos);  // compact, and no text here has a blank
    // The channel hands over the bare refusal with ok set to false; the "error: " seen in the
    // tables is not part of it.
    auto refused = fw.play_call({"settings", "tavo-page://local", "", "open_tavo", R"({"newVisit":1})"});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error,
              "invalid args `newVisit` for command `open_tavo`: invalid type: integer `1`, expected a boolean");
    // The JSON breaks off after the colon. Parsing fails before any key is looked at, so the
    // refusal names the command but no argument.
    auto broken = fw.play_call({"settings", "tavo-page://local", "", "ui_log", R"({"message":)"});
    EXPECT_FALSE(broken.ok);
    EXPECT_EQ(broken.error, "invalid args for command `ui_log`: the arguments are not JSON");
    // A page from a web origin gets the same answer for an unknown name as a local one would.
    auto unknown = fw.play_call({"main", "https://prod.tavo.test", "", "eval", "{}"});
    EXPECT_EQ(unknown.error, "Command eval not found");
}

}  // namespace
}  // namespace tavo
