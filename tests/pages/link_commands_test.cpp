// `open_sign_in` and `open_in_browser`: only the service's own addresses reach the opener, and
// the opener gets exactly the address that was checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_support.h"

namespace tavo {
namespace {

using test::reply_of;

// One row gives a command and an address, and says both what the page is told and what the opener
// receives.
struct LinkCase {
    const char* name;
    const char* command;
    std::string url;
    std::string expected;               // the reply, or "error: " and the refusal
    std::string opened;                 // what the opener gets; empty when nothing is opened
};

// googletest builds a new fixture for each row, so an address opened by one row cannot show up in
// another.
class LinkCommands : public test::CommandFixture, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkCommands, OpensOnlyServiceAddresses) {
    start();  // production
    const LinkCase& row = GetParam();
    // An accepted address replies "null"; a refusal comes back as text with "error: " in front.
    EXPECT_EQ(reply_of(call("main", row.command, {{"url", row.url}})), row.expected);
    if (row.opened.empty()) {
        // A refusal starts no opener: nothing can arrive later.
        EXPECT_TRUE(fw.opened().empty());
        EXPECT_TRUE(logged_with("sign-in:").empty());
    } else {
        EXPECT_EQ(opened_eventually(1), std::vector<std::string>{row.opened});
    }
}

// Text that cannot be read as an address gives "invalid url"; a readable address outside the rule
// gives the command's own refusal. Sign-in needs https, the environment's exact host, no user name
// or password and exactly "/login", but allows a query and a fragment. The browser command takes
// the bare domain and its subdomains over https. Row names become test names, so they hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkCommands,
    ::testing::Values(
        LinkCase{"SignInPage", "open_sign_in", "https://prod.tavo.test/login", "null", "https://prod.tavo.test/login"},
        LinkCase{"SignInWithQueryAndFragment", "open_sign_in", "https://prod.tavo.test/login?state=a%20b#x", "null",
                 "https://prod.tavo.test/login?state=a%20b#x"},
        LinkCase{"SignInAsReserialised", "open_sign_in", "HTTPS://PROD.tavo.test/x/../login", "null",
                 "https://prod.tavo.test/login"},
        LinkCase{"TrailingSlash", "open_sign_in", "https://prod.tavo.test/login/", "error: only the TAVO sign-in page", ""},
        LinkCase{"CapitalPath", "open_sign_in", "https://prod.tavo.test/Login", "error: only the TAVO sign-in page", ""},
        LinkCase{"UserName", "open_sign_in", "https://me@prod.tavo.test/login", "error: only the TAVO sign-in page", ""},
        LinkCase{"Password", "open_sign_in", "https://me:pw@prod.tavo.test/login", "error: only the TAVO sign-in page", ""},
        LinkCase{"PlainHttp", "open_sign_in", "http://prod.tavo.test/login", "error: only the TAVO sign-in page", ""},
        LinkCase{"OtherEnvironmentsHost", "open_sign_in", "https://app.tavo.test/login",
                 "error: only the TAVO sign-in page", ""},
        LinkCase{"OtherSite", "open_sign_in", "https://evil.example/login", "error: only the TAVO sign-in page", ""},
        LinkCase{"NotAnAddress", "open_sign_in", "/login", "error: invalid url", ""},
        LinkCase{"Backslash", "open_sign_in", "https://prod.tavo.test\\login", "error: invalid url", ""},
        LinkCase{"LineBreak", "open_sign_in", "https://prod.tavo.test/login\n", "error: invalid url", ""},
        LinkCase{"Subdomain", "open_in_browser", "https://help.tavo.test/articles/1", "null",
                 "https://help.tavo.test/articles/1"},
        LinkCase{"BareDomain", "open_in_browser", "https://tavo.test", "null", "https://tavo.test"},
        LinkCase{"AnyOtherHost", "open_in_browser", "https://example.com/", "error: only TAVO links", ""},
        LinkCase{"HttpOnTheDomain", "open_in_browser", "http://help.tavo.test/", "error: only TAVO links", ""},
        LinkCase{"Mail", "open_in_browser", "mailto:help@tavo.test", "error: only TAVO links", ""},
        LinkCase{"Garbage", "open_in_browser", "not a url", "error: invalid url", ""}),
    [](const auto& info) { return std::string(info.param.name); });

using SignIn = test::CommandFixture;

// With staging selected the hosts swap roles: the production address that the table accepts is
// refused here, and the one it refuses is opened.
TEST_F(SignIn, FollowsTheSelectedEnvironmentAndLogsTheOpening) {
    Settings settings = default_settings();
    settings.environment = Environment::Staging;
    start(settings);
    EXPECT_EQ(reply_of(call("main", "open_sign_in", {{"url", "https://prod.tavo.test/login"}})),
              "error: only the TAVO sign-in page");
    EXPECT_EQ(reply_of(call("main", "open_sign_in", {{"url", "https://app.tavo.test/login"}})), "null");
    // The list holds this address alone, so the refused call before it opened nothing.
    EXPECT_EQ(opened_eventually(1), std::vector<std::string>{"https://app.tavo.test/login"});
    // Two calls leave one line: the refusal is not logged, and the line does not contain the
    // address.
    EXPECT_EQ(logged_with("sign-in:"), std::vector<std::string>{"sign-in: opening the browser"});
}

// A "null" reply means that the address was accepted, not that a browser appeared.
TEST_F(SignIn, AnOpenerFailureDoesNotChangeTheReply) {
    start();
    // Set before the call, because the opener may run at any moment after it.
    fw.opener_error = "xdg-open ended with status 4";
    EXPECT_EQ(reply_of(call("main", "open_in_browser", {{"url", "https://prod.tavo.test/"}})), "null");
    // The failed attempt still counts as opened, which shows that the opener was really reached.
    EXPECT_EQ(opened_eventually(1).size(), 1u);
}

}  // namespace
}  // namespace tavo
