/*
 * Follows tavo: links from raw text to their effect on the app. The first tests cover the pure
 * steps: reading a sign-in return, naming an action, and building the web address that carries the
 * sign-in on. Then come links given at program start, and last links delivered to a running
 * program on fakes, with and without a main window. A link is either a sign-in return or an
 * action, never both, and pasting or sending to the EMR is refused when a link asks for it.
 * Several tests also check that the sign-in code and state stay out of the log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_app.h"
#include "shell/links.h"
#include "shell/single_instance.h"
#include "shell/status_page.h"
#include "shell/start_actions.h"
#include "shell/web_app.h"

using tavo::LaunchAction;

namespace {

// The shortest code and state that are accepted. Both are long runs of one letter, so a search of
// the log finds them without chance matches.
const std::string code32(32, 'c');
const std::string state16(16, 's');

std::string auth(const std::string& query) { return "tavo://auth?" + query; }
// Joins the values unescaped, so a case can put "%26" or "+" into a value and test how it is
// decoded.
std::string auth(const std::string& code, const std::string& state) { return auth("code=" + code + "&state=" + state); }

}  // namespace

// A return needs a code of 32 to 128 and a state of 16 to 256 token characters. If either is
// missing or breaks its rule, the whole link is refused, and no part of it is handed on.
TEST(SignInReturn, AcceptsOnlyWellFormedReturns) {
    struct Case {
        const char* name;
        std::string link;
        std::optional<std::pair<std::string, std::string>> expected;
    };
    const std::string code128(128, 'C'), state256(256, 'S');
    // Six characters covering the ends of each allowed range plus 26 fillers make 32, the shortest
    // valid code.
    const std::string mixed = "Az09-_" + std::string(26, 'x');
    // Names and values are decoded before they are checked: 31 letters and "%2D" make a valid code
    // of 32, while "%26" puts an ampersand inside the value and so breaks it rather than starting
    // a new pair. The host is compared without decoding, so "%61uth" is not "auth". When a name is
    // repeated its first value decides, even if a later one would pass.
    const Case cases[] = {
        {"shortest code and state", auth(code32, state16), std::pair{code32, state16}},
        {"longest code and state", auth(code128, state256), std::pair{code128, state256}},
        {"every token character", auth(mixed, state16), std::pair{mixed, state16}},
        {"state before code", auth("state=" + state16 + "&code=" + code32), std::pair{code32, state16}},
        {"other pairs ignored", auth("x=1&code=" + code32 + "&&state=" + state16 + "&y"), std::pair{code32, state16}},
        {"code one short", auth(std::string(31, 'c'), state16), std::nullopt},
        {"code one long", auth(std::string(129, 'c'), state16), std::nullopt},
        {"state one short", auth(code32, std::string(15, 's')), std::nullopt},
        {"state one long", auth(code32, std::string(257, 's')), std::nullopt},
        {"no code", auth("state=" + state16), std::nullopt},
        {"no state", auth("code=" + code32), std::nullopt},
        {"no query", "tavo://auth", std::nullopt},
        {"plus reads as a space", auth(code32 + "+", state16), std::nullopt},
        {"escaped dash decodes", auth(std::string(31, 'c') + "%2D", state16), std::pair{std::string(31, 'c') + "-", state16}},
        {"escaped name decodes", auth("co%64e=" + code32 + "&state=" + state16), std::pair{code32, state16}},
        {"escaped NUL is not cut off", auth(code32 + "%00zz", state16), std::nullopt},
        {"escaped NUL in the name", auth("code%00x=" + code32 + "&state=" + state16), std::nullopt},
        {"escaped ampersand", auth(code32 + "%26state=x", state16), std::nullopt},
        {"escaped hash", auth(code32 + "%23x", state16), std::nullopt},
        {"escaped slash", auth(code32 + "%2F", state16), std::nullopt},
        {"escaped control character", auth(code32 + "%0A", state16), std::nullopt},
        {"escaped space", auth(code32 + "%20", state16), std::nullopt},
        {"non-ASCII letter", auth(code32 + "%C3%A9", state16), std::nullopt},
        {"raw space does not parse", auth(code32 + " x", state16), std::nullopt},
        {"first code wins when it breaks a rule", auth("code=bad&code=" + code32 + "&state=" + state16), std::nullopt},
        {"first code wins when good", auth("code=" + code32 + "&code=bad&state=" + state16), std::pair{code32, state16}},
        {"first state wins", auth("code=" + code32 + "&state=" + state16 + "&state=x"), std::pair{code32, state16}},
        {"value cut at the fragment", auth(code32, state16) + "#more", std::pair{code32, state16}},
        {"capitals in scheme and host", "TAVO://AUTH?code=" + code32 + "&state=" + state16, std::pair{code32, state16}},
        {"path after the colon", "tavo:auth?code=" + code32 + "&state=" + state16, std::pair{code32, state16}},
        {"empty host and a further slash", "tavo:///Auth?code=" + code32 + "&state=" + state16, std::pair{code32, state16}},
        {"surrounding white space", " \t" + auth(code32, state16) + "\n", std::pair{code32, state16}},
        {"other host", "tavo://authx?code=" + code32 + "&state=" + state16, std::nullopt},
        {"escaped host", "tavo://%61uth?code=" + code32 + "&state=" + state16, std::nullopt},
        {"look-alike scheme", "tavox://auth?code=" + code32 + "&state=" + state16, std::nullopt},
        {"web address", "https://auth?code=" + code32 + "&state=" + state16, std::nullopt},
        {"path word with more path", "tavo:auth/x?code=" + code32 + "&state=" + state16, std::nullopt},
        {"not an address", "auth?code=" + code32 + "&state=" + state16, std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = tavo::sign_in_return(c.link);
        if (!c.expected) {
            EXPECT_FALSE(got) << c.name;
            // Needed because the checks below read the expected pair, which a refused case does
            // not have.
            continue;
        }
        // Stops the test here, since reading the code or state of an empty result would be
        // undefined.
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->code, c.expected->first) << c.name;
        EXPECT_EQ(got->state, c.expected->second) << c.name;
    }
}

// Only the alphabet is checked, so empty text passes; the length limits are applied by
// sign_in_return.
TEST(SignInReturn, TokenText) {
    EXPECT_TRUE(tavo::is_token_text(""));
    EXPECT_TRUE(tavo::is_token_text("aZ09-_"));
    for (const char* bad : {"a b", "a+b", "a#b", "a&b", "a=b", "a.b", "a/b", "a%b", "\xC3\xA9", "a\tb"})
        EXPECT_FALSE(tavo::is_token_text(bad)) << bad;
    // The explicit length keeps the NUL inside the string. Built from the bare literal it would
    // end at "a", which is valid text.
    EXPECT_FALSE(tavo::is_token_text(std::string("a\0b", 3)));
}

TEST(DeepLinkAction, NamesActionsByHostOrPath) {
    struct Case {
        const char* name;
        std::string link;
        LaunchAction expected;
    };
    const Case cases[] = {
        {"host word", "tavo://settings", LaunchAction::Settings},
        {"host word with a slash", "tavo://new-visit/", LaunchAction::NewVisit},
        {"host in capitals", "TAVO://SETTINGS", LaunchAction::Settings},
        {"path after the colon in capitals", "tavo:NEW-VISIT/", LaunchAction::NewVisit},
        {"empty host and a path", "tavo:///emr-assist", LaunchAction::EmrAssist},
        {"host wins over the path", "tavo://settings/paste", LaunchAction::Settings},
        {"query is not a word", "tavo://open?x=settings", LaunchAction::Open},
        {"empty word opens", "tavo://", LaunchAction::Open},
        {"bare scheme opens", "tavo:", LaunchAction::Open},
        {"paste is still named here", "tavo://paste", LaunchAction::Paste},
        {"send-to-emr is still named here", "tavo://send-to-emr", LaunchAction::SendToEmr},
        {"white space trimmed", "  tavo://settings\n", LaunchAction::Settings},
        {"sign-in return is no action", auth(code32, state16), LaunchAction::None},
        {"unknown word", "tavo://bogus", LaunchAction::None},
        {"escaped word", "tavo://%73ettings", LaunchAction::None},
        {"look-alike scheme", "tavo-x://settings", LaunchAction::None},
        {"scheme with a digit", "tav0://settings", LaunchAction::None},
        {"web address", "https://settings", LaunchAction::None},
        {"command-line word", "--settings", LaunchAction::None},
        {"not an address", "settings", LaunchAction::None},
    };
    for (const auto& c : cases) EXPECT_EQ(tavo::deep_link_action(c.link), c.expected) << c.name;
}

// deep_link_action still names Paste and SendToEmr; start_link_action is the step that turns them
// into None and logs the refusal. The four permitted links log nothing, so six calls leave two
// lines.
TEST(DeepLinkAction, LinksNeverPasteOrTypeIntoTheEmr) {
    std::vector<std::string> lines;
    // The observer refers to a local vector and must be cleared before this function returns.
    tavo::set_diag_log_observer([&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(tavo::start_link_action("tavo://paste"), LaunchAction::None);
    EXPECT_EQ(tavo::start_link_action("tavo:SendToEmr"), LaunchAction::None);
    EXPECT_EQ(tavo::start_link_action("tavo://settings"), LaunchAction::Settings);
    EXPECT_EQ(tavo::start_link_action("tavo://new-visit"), LaunchAction::NewVisit);
    EXPECT_EQ(tavo::start_link_action("tavo://emr-assist"), LaunchAction::EmrAssist);
    EXPECT_EQ(tavo::start_link_action("tavo://"), LaunchAction::Open);
    tavo::set_diag_log_observer({});
    EXPECT_EQ(lines, (std::vector<std::string>{"link: Paste is not run from a link",
                                               "link: SendToEmr is not run from a link"}));
}

TEST(SignInAddress, LinkTextStaysInTheFragment) {
    // Code and state go behind the "#": browsers keep the fragment to themselves and do not send
    // it to the server in the request.
    auto plain = tavo::sign_in_address(tavo::Environment::Staging, {code32, state16});
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, "https://app.tavo.test/desktop-signed-in#code=" + code32 + "&state=" + state16);

    // Text the link rules would refuse still cannot move the origin or the path.
    auto hostile = tavo::sign_in_address(tavo::Environment::Production, {"x@evil.test/../a?b#c&state=d", "e f"});
    ASSERT_TRUE(hostile);
    auto parsed = tavo::parse_web_address(*hostile);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->host, "prod.tavo.test");
    EXPECT_EQ(parsed->path, "/desktop-signed-in");
    EXPECT_FALSE(parsed->has_user_info);
    // Both values are form-encoded, with a space as "+". The escaped "&" and "=" keep "state=d"
    // part of the code, so it cannot pose as a second pair.
    EXPECT_EQ(hostile->substr(hostile->find('#')), "#code=x%40evil.test%2F..%2Fa%3Fb%23c%26state%3Dd&state=e+f");
}

TEST(StartLinks, SignInReturnBecomesTheFirstAddressAndPasteIsNotRun) {
    std::vector<std::string> lines;
    tavo::set_diag_log_observer([&](std::string_view line) { lines.emplace_back(line); });
    // The two functions passed in sort the links: a sign-in return becomes the address the main
    // window opens first, and the rest become actions unless refused. Of the three links only
    // settings is left as an action.
    auto start = tavo::collect_start_actions({}, {"tavo://paste", auth(code32, state16), "tavo://settings"},
                                             tavo::Environment::Production,
                                             {tavo::start_link_action, tavo::sign_in_return});
    tavo::set_diag_log_observer({});
    EXPECT_EQ(start.actions, std::vector<LaunchAction>{LaunchAction::Settings});
    EXPECT_EQ(start.pending_main_url, "https://prod.tavo.test/desktop-signed-in#code=" + code32 + "&state=" + state16);
    EXPECT_EQ(lines, (std::vector<std::string>{"link: Paste is not run from a link",
                                               "sign-in: app started by the browser sign-in"}));
}

namespace {

// A program on the fakes with the links registered as set-up does.
struct LinkApp : fakes::FakeApp {
    // Registering in the constructor means a listener is in place before a test delivers anything.
    LinkApp() { tavo::register_link_schemes(app); }
    // Creating the window leaves one entry in the operations log, which later checks count or
    // skip. A failed ASSERT returns from this helper only, not from the calling test.
    void add_main() {
        platform::WindowSpec main;
        main.label = "main";
        ASSERT_TRUE(fw.ops.create_browser_window(main, {}));
    }
    // Sends the links as the text of a JSON array, the form the listener expects. True does not
    // mean that a link was accepted: payloads that are ignored also give true.
    bool deliver(const std::vector<std::string>& links) {
        return fw.links.deliver(nlohmann::json(links).dump());
    }
    // Only the shared sample code and state are searched for, so a test must use at least one of
    // them for this check to mean anything.
    bool leaks_secret() {
        for (const auto& line : lines())
            if (line.find(code32) != std::string::npos || line.find(state16) != std::string::npos) return true;
        return false;
    }
};

}  // namespace

TEST(DeepLinkEvent, RegistersTheSchemeAndListens) {
    LinkApp program;
    program.fw.links.register_error = "no applications folder";  // ignored, as at start
    tavo::register_link_schemes(program.app);
    // The constructor has already registered once, without the error, so only the latest call is
    // of interest.
    EXPECT_EQ(program.fw.links.registered.back(), std::vector<std::string>{"tavo"});
    EXPECT_TRUE(program.fw.links.listener);
}

// With no window to navigate, the address is parked in pending_main_url and a window build is
// started. While that build is under way the parked address can still be replaced, so the newest
// sign-in wins.
TEST(DeepLinkEvent, SignInWithoutMainStoresTheAddressAndOpensMain) {
    LinkApp program;
    ASSERT_TRUE(program.deliver({auth("code=" + code32 + "&state=" + state16)}));
    EXPECT_EQ(program.shared().pending_main_url.get(),
              "https://prod.tavo.test/desktop-signed-in#code=" + code32 + "&state=" + state16);
    EXPECT_TRUE(program.shared().main_window_opening.load()) << "the builder was started";
    EXPECT_EQ(program.lines(), std::vector<std::string>{"sign-in: browser sign-in returned to the app"});

    // A later return before the builder took the address replaces it.
    const std::string newer(40, 'n');
    // Forty letters lie within the allowed 32 to 128, so this return is as valid as the first.
    ASSERT_TRUE(program.deliver({auth(newer, state16)}));
    EXPECT_EQ(program.shared().pending_main_url.get(),
              "https://prod.tavo.test/desktop-signed-in#code=" + newer + "&state=" + state16);
    EXPECT_FALSE(program.leaks_secret());
}

TEST(DeepLinkEvent, SignInWithMainGoesThroughTheStatusPageThenNewVisit) {
    LinkApp program;
    program.add_main();
    ASSERT_TRUE(program.deliver({auth(code32, state16), "tavo:new-visit"}));
    auto log = program.fw.ops.log();
    std::string target = tavo::status_page_url(
        tavo::Environment::Production,
        "https://prod.tavo.test/desktop-signed-in#code=" + code32 + "&state=" + state16, std::nullopt);
    // Guards the fixed positions read below; entry 0 is the creation of the main window.
    ASSERT_GE(log.size(), 5u);
    // The window is sent to the status page with the sign-in address inside it, not straight to
    // that address, and only then brought to the front.
    EXPECT_EQ(log[1], "navigate main " + target);
    EXPECT_EQ(std::vector<std::string>(log.begin() + 2, log.begin() + 5),
              (std::vector<std::string>{"unminimize main", "show main", "focus main"}));
    std::string new_visit = tavo::status_page_url(tavo::Environment::Production,
                                                  tavo::app_url(tavo::Environment::Production, true).text, std::nullopt);
    // Searched from entry 5 on, since the action must come after the sign-in has been shown; its
    // exact place is left open.
    EXPECT_NE(std::find(log.begin() + 5, log.end(), "navigate main " + new_visit), log.end()) << "then the new-visit action";
    // With a main window present nothing may stay parked, or a window built later would open an
    // old sign-in.
    EXPECT_FALSE(program.shared().pending_main_url.get());
    EXPECT_EQ(program.lines_starting("sign-in:").size(), 1u);
    EXPECT_EQ(program.lines_starting("action:"), std::vector<std::string>{"action: NewVisit"});
    EXPECT_FALSE(program.leaks_secret());
}

TEST(DeepLinkEvent, IgnoredDeliveries) {
    struct Case {
        const char* name;
        std::string payload;
        std::vector<std::string> logged;
    };
    // A delivery is taken as a whole or not at all: one bad element also drops the valid new-visit
    // link beside it, without a log line. Links that are well formed but refused as actions do
    // leave one.
    const Case cases[] = {
        {"one element not an address drops all", R"(["tavo://new-visit","not an address"])", {}},
        {"an element that is no text drops all", R"(["tavo://new-visit",7])", {}},
        {"not an array", R"("tavo://new-visit")", {}},
        {"not JSON", "tavo://new-visit", {}},
        {"bad code changes nothing", nlohmann::json({auth(std::string(31, 'c'), state16)}).dump(), {}},
        {"other scheme", R"(["https://prod.tavo.test/new-visit"])", {}},
        {"paste from a link", R"(["tavo://paste"])", {"link: Paste is not run from a link"}},
        {"send to EMR from a link", R"(["tavo://send-to-emr"])", {"link: SendToEmr is not run from a link"}},
    };
    for (const auto& c : cases) {
        // A fresh program for each row, so that no log lines or state carry over.
        LinkApp program;
        program.add_main();
        ASSERT_TRUE(program.fw.links.deliver(c.payload)) << c.name;
        EXPECT_EQ(program.lines(), c.logged) << c.name;
        // The single entry is the window's creation by add_main; a navigation or a focus would add
        // to it.
        EXPECT_EQ(program.fw.ops.log().size(), 1u) << c.name << ": the main window was left alone";
        EXPECT_FALSE(program.shared().pending_main_url.get()) << c.name;
        EXPECT_FALSE(program.shared().paste_busy.load()) << c.name;
    }
}

TEST(DeepLinkEvent, SecondStartHandsALoneLinkOver) {
    LinkApp program;
    program.add_main();
    // The first argument is the program's own name, so a lone link is the second of exactly two.
    tavo::on_second_instance(program.app, {{"prog", "tavo://new-visit"}, ""});
    EXPECT_EQ(program.lines_starting("action:"), std::vector<std::string>{"action: NewVisit"});

    // With a second argument the link is not a lone one and is not delivered.
    program.forget_lines();
    // The earlier action line was cleared just above, so an empty result here speaks for this call
    // alone.
    tavo::on_second_instance(program.app, {{"prog", "tavo://new-visit", "tavo://settings"}, ""});
    EXPECT_TRUE(program.lines_starting("action:").empty());
}
