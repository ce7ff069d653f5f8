/*
 * Sends a page channel the raw JSON that a page would send, and checks the reply, the calls that
 * reach the handler and the lines logged. A document first announces itself with "hello", giving a
 * token and its address; its later calls carry the same kind of stamp and are admitted only while
 * it is the current document. Calls must also be permitted for the window and origin. Ordinary
 * commands then go to the handler, while event commands are dealt with by the channel itself. So
 * the tests say hello first, except where its absence is the point.
 */
#include "pages/page_channel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "shell/diag_log.h"

namespace tavo {
namespace {

using nlohmann::json;

// Two usable tokens stand for an old and a new document; "short" and "x" below are refused as
// tokens.
const std::string token_a(32, 'a');
const std::string token_b(32, 'b');
// The two pages have different rights in the same "main" window: the status page may call
// "ui_log", and the hosted page may call "receive_note" but not "save_settings".
constexpr std::string_view prod_page = "https://prod.tavo.test/visits/1";
constexpr std::string_view status_page = "tavo-page://local/status.html?env=production";

// Built from the program's own manifests and grants, with only the two site origins supplied here,
// so a change to the grants shows in these tests.
PermissionTable test_table() {
    auto manifests = permission_manifests();
    auto grants = permission_grants("https://prod.tavo.test", "https://app.tavo.test");
    return *resolve_permission_table(manifests, grants);
}

// A channel of one window with a recording handler and a clock the test moves.
struct Fixture {
    // The log's clock reads `now` through this object, so a test moves time by changing that
    // member; the fixture must therefore stay where it was built.
    explicit Fixture(std::string label)
        : log(std::make_shared<RateLimitedLog>(std::chrono::seconds(1), [this] { return now; })),
          channel(std::move(label), table, log) {
        // Set in the constructor's body, when `lines` already exists, although it is declared
        // last.
        set_diag_log_observer([this](std::string_view line) { lines.emplace_back(line); });
    }
    // The observer holds a pointer to this fixture and would otherwise be called after it is gone.
    ~Fixture() { set_diag_log_observer({}); }

    // Keeps the whole outcome in `last`, since an event to pass on is not part of the reply.
    // Parsing also requires every reply, refusals included, to be valid JSON; anything else
    // throws.
    json send(const std::string& message) {
        last = channel.handle(message, handler);
        return json::parse(last.reply);
    }
    json hello(const std::string& token, std::string_view href) {
        return send(json{{"kind", "hello"}, {"token", token}, {"href", href}}.dump());
    }
    // The token and address are given on each call, not remembered from hello, so a test can send
    // a stamp that does not match.
    json call(const std::string& token, std::string_view href, const std::string& command, json args = json::object()) {
        return send(json{{"kind", "call"}, {"token", token}, {"href", href}, {"command", command}, {"args", args}}.dump());
    }

    // Members are built in the order declared, so the table and the log must stay above the
    // channel that is constructed from them.
    PermissionTable table = test_table();
    std::chrono::steady_clock::time_point now{};
    std::shared_ptr<RateLimitedLog> log;
    PageChannel channel;
    std::vector<platform::CommandCall> calls;
    // Read when the handler runs, so a test can change the answer between two calls.
    platform::CommandReply answer = platform::CommandReply::success("{\"hotkey\":\"Ctrl+Alt+V\"}");
    platform::CommandHandler handler = [this](const platform::CommandCall& call) {
        calls.push_back(call);
        return answer;
    };
    ChannelOutcome last;
    std::vector<std::string> lines;
};

// A command with no result is ok(nullptr): the "value" key is present and null.
json ok(json value) { return {{"ok", true}, {"value", std::move(value)}}; }
json error(std::string text) { return {{"ok", false}, {"error", std::move(text)}}; }

TEST(PageChannel, AllowedCallReachesTheHandlerWithWhatNativeCodeKnows) {
    Fixture f("main");
    ASSERT_EQ(f.hello(token_a, prod_page), ok(nullptr));
    // The page has moved from visit 1 to visit 2 since its hello. The call is admitted, as the
    // origin is the same, and the handler sees the newer address.
    auto reply = f.call(token_a, "https://prod.tavo.test/visits/2?tab=note", "receive_note",
                        {{"text", "Note"}, {"viaClipboard", false}});
    EXPECT_EQ(reply, ok({{"hotkey", "Ctrl+Alt+V"}}));
    ASSERT_EQ(f.calls.size(), 1u);
    EXPECT_EQ(f.calls[0].label, "main");
    EXPECT_EQ(f.calls[0].origin, "https://prod.tavo.test");
    EXPECT_EQ(f.calls[0].url, "https://prod.tavo.test/visits/2?tab=note");
    EXPECT_EQ(f.calls[0].command, "receive_note");
    EXPECT_EQ(json::parse(f.calls[0].args), json({{"text", "Note"}, {"viaClipboard", false}}));
    // A body's own error text is the page's rejection.
    f.answer = platform::CommandReply::failure("empty or too large");
    // The handler's text is passed on as it is, with nothing put in front.
    EXPECT_EQ(f.call(token_a, prod_page, "receive_note"), error("empty or too large"));
}

// A command the page has no right to and a name that no grant covers are refused in the same
// words. Unlike malformed messages, these leave no log line.
TEST(PageChannel, RefusalsRunNoHandlerAndAreNotLogged) {
    Fixture f("main");
    f.hello(token_a, prod_page);
    EXPECT_EQ(f.call(token_a, prod_page, "save_settings"), error("Command save_settings not allowed by ACL"));
    // Event commands pass the same permission check; the local settings page further down is
    // allowed to listen.
    EXPECT_EQ(f.call(token_a, prod_page, "plugin:event|listen", {{"event", "tavo-status"}, {"handler", 1}}),
              error("Command plugin:event|listen not allowed by ACL"));
    EXPECT_EQ(f.call(token_a, prod_page, "format_disk"), error("Command format_disk not allowed by ACL"));
    EXPECT_TRUE(f.calls.empty());
    EXPECT_TRUE(f.lines.empty());
}

// The call is judged by the document that sent it, not by what the view shows.
TEST(PageChannel, OnlyTheCurrentDocumentMayCall) {
    // `before` brings the channel into a state; one "ui_log" call with the given token and address
    // then shows whether that document is admitted.
    struct Step {
        std::string name;
        std::function<void(Fixture&)> before;
        std::string token;
        std::string href;
        bool admitted;
    };
    const std::string status(status_page);
    // The path and fragment may change within a document, but not its origin. Starting a native
    // navigation shuts the old document out at once; a usable hello from the new one, or the end
    // of the load without one, lifts that.
    const std::vector<Step> steps = {
        {"no document yet", [](Fixture&) {}, token_a, status, false},
        {"current document", [](Fixture& f) { f.hello(token_a, status_page); }, token_a, status, true},
        {"same document, address changed by history",
         [](Fixture& f) { f.hello(token_a, status_page); }, token_a, "tavo-page://local/status.html#retry", true},
        {"token of no document", [](Fixture& f) { f.hello(token_a, status_page); }, token_b, status, false},
        {"stamp of another origin", [](Fixture& f) { f.hello(token_a, status_page); }, token_a,
         "https://prod.tavo.test/", false},
        {"native navigation pending",
         [](Fixture& f) {
             f.hello(token_a, status_page);
             // From here the old document is refused, even though no new one has spoken yet.
             f.channel.gate().native_navigation_started();
         },
         token_a, status, false},
        {"view reports the load, still pending",
         [](Fixture& f) {
             f.hello(token_a, status_page);
             f.channel.gate().native_navigation_started();
             // The start of the load lifts nothing; the old document stays shut out.
             f.channel.gate().load_started();
         },
         token_a, status, false},
        {"load ended without a new document",
         [](Fixture& f) {
             f.hello(token_a, status_page);
             f.channel.gate().native_navigation_started();
             f.channel.gate().load_started();
             // The load has ended and no new document has announced itself, so the old one is
             // still there and may call again.
             f.channel.gate().load_ended();
         },
         token_a, status, true},
        {"old document after the new one announced itself",
         [](Fixture& f) {
             f.hello(token_a, status_page);
             f.channel.gate().native_navigation_started();
             // The new hello replaces the old token for good, so a late call from the old document
             // is refused.
             f.hello(token_b, status_page);
         },
         token_a, status, false},
        {"new document before its load finished",
         [](Fixture& f) {
             f.hello(token_a, status_page);
             f.channel.gate().native_navigation_started();
             f.channel.gate().load_started();
             // The hello alone is enough: the new document may call without waiting for
             // load_ended.
             f.hello(token_b, status_page);
         },
         token_b, status, true},
        {"unusable announcement keeps the old document",
         [](Fixture& f) {
             f.hello(token_a, status_page);
             // A refused hello changes nothing, so the first token stays valid.
             f.hello("short", status_page);
         },
         token_a, status, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // A new fixture for each step, so no navigation state is carried over.
        Fixture f("main");
        step.before(f);
        auto reply = f.call(step.token, step.href, "ui_log", {{"message", "x"}});
        EXPECT_EQ(reply["ok"], step.admitted) << reply.dump();
        EXPECT_EQ(f.calls.size(), step.admitted ? 1u : 0u);
    }
}

TEST(PageChannel, MalformedMessagesGetAnErrorAndAtMostOneLogLineASecond) {
    struct Case {
        std::string name, message, reason;
    };
    // A correct stamp, so that each message built on it fails only for the reason its row names.
    const std::string stamp = "\"token\":\"" + token_a + "\",\"href\":\"tavo-page://local/index.html\"";
    // The last row is only spaces, which would not parse, yet the reason given is its size: the
    // length is checked before the text is read.
    const std::vector<Case> cases = {
        {"not JSON", "{\"kind\":", "not JSON"},
        {"not an object", "[1,2]", "not an object"},
        {"no kind", "{" + stamp + "}", "no message kind"},
        {"no stamp", "{\"kind\":\"call\",\"command\":\"ui_log\"}", "no document stamp"},
        {"unknown kind", "{\"kind\":\"shout\"," + stamp + "}", "an unknown message kind"},
        {"no command name", "{\"kind\":\"call\"," + stamp + "}", "no command name"},
        {"empty command name", "{\"kind\":\"call\"," + stamp + ",\"command\":\"\"}", "no command name"},
        {"command not text", "{\"kind\":\"call\"," + stamp + ",\"command\":7}", "no command name"},
        {"arguments not an object", "{\"kind\":\"call\"," + stamp + ",\"command\":\"ui_log\",\"args\":[\"x\"]}",
         "the arguments are not an object"},
        {"unusable announcement", "{\"kind\":\"hello\",\"token\":\"x\",\"href\":\"tavo-page://local/\"}",
         "an unusable document stamp"},
        {"too large", std::string(max_page_message_bytes + 1, ' '), "the call is too large"},
    };
    Fixture f("settings");
    // Makes the stamp above that of the current document, so no row is refused merely for coming
    // from an unknown one.
    f.hello(token_a, "tavo-page://local/index.html");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Every page still gets its exact reason; only the logging is limited.
        EXPECT_EQ(f.send(cases[i].message), error("malformed call: " + cases[i].reason));
        EXPECT_EQ(f.lines.size(), 1u);  // the first one only: the clock has not moved
    }
    EXPECT_EQ(f.lines[0], "ui: refused a malformed call from `settings`: not JSON");
    // At 999 ms the second is not over and the line is held back; one more millisecond makes it
    // exactly one second, and the next refusal is logged.
    f.now += std::chrono::milliseconds(999);
    f.send("nope");
    EXPECT_EQ(f.lines.size(), 1u);
    f.now += std::chrono::milliseconds(1);
    f.send("nope");
    EXPECT_EQ(f.lines.size(), 2u);
    EXPECT_TRUE(f.calls.empty());
}

// The largest legal note, every character escaped at its longest, still fits.
TEST(PageChannel, LargestLegalNoteFits) {
    Fixture f("main");
    f.hello(token_a, prod_page);
    std::string text(200'000, '\x01');
    std::string html(2'000'000, '\x01');
    std::string message = json{{"kind", "call"},
                               {"token", token_a},
                               {"href", prod_page},
                               {"command", "receive_note"},
                               {"args", {{"text", text}, {"viaClipboard", true}, {"html", html}}}}
                              .dump();
    // 200,000 and 2,000,000 characters at six bytes each make 13,200,000 bytes, which shows that
    // they really were escaped at full length.
    ASSERT_GT(message.size(), 13'000'000u);
    EXPECT_EQ(f.send(message)["ok"], true);
    ASSERT_EQ(f.calls.size(), 1u);
    // The handler gets the text in full, back at one byte per character.
    EXPECT_EQ(json::parse(f.calls[0].args)["html"].get<std::string>().size(), 2'000'000u);
}

// With no handler the page is told that the command was not found. A handler whose success is not
// valid JSON becomes an error, so the page never receives text it cannot parse.
TEST(PageChannel, HandlerProblems) {
    Fixture f("main");
    f.hello(token_a, status_page);
    // The handler is passed along with every message, so it can be exchanged between two calls.
    f.handler = {};
    EXPECT_EQ(f.call(token_a, status_page, "ui_log"), error("Command ui_log not found"));
    f.handler = [](const platform::CommandCall&) { return platform::CommandReply::success("{not json"); };
    EXPECT_EQ(f.call(token_a, status_page, "ui_log"), error("Command ui_log gave no readable reply"));
}

TEST(PageChannel, ListenersHearTheirEventsUntilTheDocumentGoes) {
    Fixture f("settings");
    const std::string page = "tavo-page://local/index.html";
    f.hello(token_a, page);
    auto listen = f.call(token_a, page, "plugin:event|listen",
                         {{"event", "tavo-settings"}, {"target", {{"kind", "Any"}}}, {"handler", 7}});
    ASSERT_EQ(listen["ok"], true);
    // The channel gives out this id; the page's own handler number, 7, is separate. Deliveries
    // carry both, and unlisten needs the id.
    auto id = listen["value"].get<std::uint64_t>();
    auto second = f.call(token_a, page, "plugin:event|listen", {{"event", "tavo-status"}, {"handler", 8}});
    ASSERT_EQ(second["ok"], true);

    // Delivering needs no call from the page: the channel returns one message for each listener of
    // the event, ready to be handed to the page.
    auto heard = f.channel.deliveries("tavo-settings", "{\"a\":[1,\"x\"]}");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(json::parse(heard[0]),
              json({{"handler", 7}, {"event", {{"event", "tavo-settings"}, {"id", id}, {"payload", {{"a", {1, "x"}}}}}}}));
    // Nobody listens for this event. The next line does have a listener, but its payload is not
    // JSON, so nothing is delivered there either.
    EXPECT_TRUE(f.channel.deliveries("emr-state", "null").empty());
    EXPECT_TRUE(f.channel.deliveries("tavo-settings", "{broken").empty());

    EXPECT_EQ(f.call(token_a, page, "plugin:event|unlisten", {{"event", "tavo-settings"}, {"eventId", id}}), ok(nullptr));
    EXPECT_TRUE(f.channel.deliveries("tavo-settings", "null").empty());
    // Removing one listener leaves the other event's listener in place.
    EXPECT_EQ(f.channel.deliveries("tavo-status", "\"s\"").size(), 1u);
    // A new document starts with no listeners.
    f.hello(token_b, page);
    EXPECT_TRUE(f.channel.deliveries("tavo-status", "\"s\"").empty());
    EXPECT_TRUE(f.calls.empty());  // event commands never reach the app command handler
}

// A missing key and a key of the wrong kind give different errors, each naming the key and the
// command. Removing a listener that does not exist succeeds, so a page may do it twice without
// harm.
TEST(PageChannel, EventCommandArguments) {
    struct Case {
        std::string name, command;
        json args;
        json reply;
    };
    const std::vector<Case> cases = {
        {"listen without event", "plugin:event|listen", {{"handler", 1}},
         error("command plugin:event|listen missing required key event")},
        {"listen without handler", "plugin:event|listen", {{"event", "x"}},
         error("command plugin:event|listen missing required key handler")},
        {"listen with text handler", "plugin:event|listen", {{"event", "x"}, {"handler", "1"}},
         error("invalid args `handler` for command `plugin:event|listen`: expected a whole number")},
        {"listen with bad name", "plugin:event|listen", {{"event", "a b"}, {"handler", 1}},
         error("invalid args `event` for command `plugin:event|listen`: event names hold only letters, digits, - / : _")},
        {"unlisten of nothing", "plugin:event|unlisten", {{"event", "x"}, {"eventId", 99}}, ok(nullptr)},
        {"emit_to without target", "plugin:event|emit_to", {{"event", "x"}},
         error("command plugin:event|emit_to missing required key target")},
        {"emit_to with odd target", "plugin:event|emit_to", {{"event", "x"}, {"target", 5}},
         error("invalid args `target` for command `plugin:event|emit_to`: expected a window label")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f("ptt-hud");
        f.hello(token_a, "tavo-page://local/hud.html");
        EXPECT_EQ(f.call(token_a, "tavo-page://local/hud.html", c.command, c.args), c.reply);
        // A refused emit_to must leave no event behind for the other windows.
        EXPECT_FALSE(f.last.event.has_value());
    }
}

// The channel does not deliver a page's event itself; it puts it in the outcome for its caller to
// pass on, and the command handler is not involved.
TEST(PageChannel, PagesSendEventsToPagesOnly) {
    Fixture f("ptt-hud");
    const std::string page = "tavo-page://local/hud.html";
    f.hello(token_a, page);
    EXPECT_EQ(f.call(token_a, page, "plugin:event|emit", {{"event", "bar-moved"}, {"payload", {{"x", 1}}}}), ok(nullptr));
    ASSERT_TRUE(f.last.event.has_value());
    // No label means that the page named no single window.
    EXPECT_FALSE(f.last.event->target_label.has_value());
    EXPECT_EQ(f.last.event->event, "bar-moved");
    EXPECT_EQ(json::parse(f.last.event->payload), json({{"x", 1}}));

    // The target may be an object with a label or, as further down, the bare label; both give the
    // same kind of result.
    f.call(token_a, page, "plugin:event|emit_to", {{"event", "x"}, {"target", {{"kind", "WebviewWindow"}, {"label", "settings"}}}});
    ASSERT_TRUE(f.last.event.has_value());
    EXPECT_EQ(f.last.event->target_label, "settings");
    // The payload is JSON text, so one that was left out arrives as the word null, not as an empty
    // string.
    EXPECT_EQ(f.last.event->payload, "null");
    f.call(token_a, page, "plugin:event|emit_to", {{"event", "x"}, {"target", "emr-review"}});
    EXPECT_EQ(f.last.event->target_label, "emr-review");
    EXPECT_TRUE(f.calls.empty());
}

}  // namespace
}  // namespace tavo
