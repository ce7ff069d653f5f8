#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/diag_log.h"
#include "shell/start_actions.h"

using tavo::LaunchAction;

namespace {

// Links as the link handling will read them: "tavo://paste" names Paste, and
// "tavo://auth?code=..&state=.." is a sign-in return.
tavo::StartLinkRules fake_rules() {
    return {
        [](const std::string& link) {
            return link == "tavo://paste" ? LaunchAction::Paste : LaunchAction::None;
        },
        [](const std::string& link) -> std::optional<tavo::SignInReturn> {
            auto at = link.find("tavo://auth?code=");
            if (at != 0) return std::nullopt;
            auto rest = link.substr(17);
            auto amp = rest.find("&state=");
            if (amp == std::string::npos) return std::nullopt;
            return tavo::SignInReturn{rest.substr(0, amp), rest.substr(amp + 7)};
        },
    };
}

struct Captured {
    std::vector<std::string> lines;
    Captured() {
        tavo::set_diag_log_observer([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~Captured() { tavo::set_diag_log_observer({}); }
};

}  // namespace

TEST(StartActions, OrderAndFallback) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> links;
        std::vector<LaunchAction> expected;
    };
    const Case cases[] = {
        {"nothing opens once", {}, {}, {LaunchAction::Open}},
        {"settings alone does not open", {"--settings"}, {}, {LaunchAction::Settings}},
        {"command line before links", {"--settings"}, {"tavo://paste"}, {LaunchAction::Settings, LaunchAction::Paste}},
        {"unknown words are skipped", {"--bogus", "plain", "/paste"}, {}, {LaunchAction::Paste}},
        {"only unknown words open", {"--bogus"}, {"tavo://nothing"}, {LaunchAction::Open}},
    };
    for (const auto& c : cases) {
        auto start = tavo::collect_start_actions(c.arguments, c.links, tavo::Environment::Production, fake_rules());
        EXPECT_EQ(start.actions, c.expected) << c.name;
        EXPECT_FALSE(start.pending_main_url) << c.name;
    }
}

TEST(StartActions, SignInReturnBecomesTheFirstAddressAndOpens) {
    Captured log;
    auto start = tavo::collect_start_actions({}, {"tavo://auth?code=abc&state=xyz", "tavo://auth?code=late&state=s"},
                                             tavo::Environment::Staging, fake_rules());
    EXPECT_EQ(start.actions, std::vector<LaunchAction>{LaunchAction::Open});
    ASSERT_TRUE(start.pending_main_url);
    EXPECT_EQ(*start.pending_main_url, "https://app.tavo.test/desktop-signed-in#code=abc&state=xyz");
    EXPECT_EQ(log.lines, std::vector<std::string>{"sign-in: app started by the browser sign-in"});
}

TEST(StartActions, SignInAddressThatDoesNotParseIsDropped) {
    Captured log;
    auto start = tavo::collect_start_actions({}, {"tavo://auth?code=a b&state=x"}, tavo::Environment::Production,
                                             fake_rules());
    EXPECT_FALSE(start.pending_main_url);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(start.actions, std::vector<LaunchAction>{LaunchAction::Open});
}
