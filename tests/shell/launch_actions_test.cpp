/*
 * Pins which command-line words start which launch action, and the names those actions have in the
 * log. Each argument goes through both launch_action and launch_action_of_arg, which must give the
 * same answer for the whole table.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/launch_actions.h"

using tavo::LaunchAction;

// A word counts only after "--" or "/". Trailing slashes are then dropped and ASCII capitals
// lowered, so "--SETTINGS//" is read as "settings". Only one prefix is taken off: "---settings"
// leaves "-settings", which names nothing. A bare prefix gives None, whereas an empty word left by
// dropping slashes gives Open.
TEST(LaunchAction, ArgumentsNameActionsOnlyAfterTheirPrefix) {
    struct Case {
        const char* argument;
        LaunchAction expected;
    };
    const Case cases[] = {
        {"--settings", LaunchAction::Settings},
        {"/settings", LaunchAction::Settings},
        {"--SETTINGS//", LaunchAction::Settings},
        {"settings", LaunchAction::None},
        {"--new-visit", LaunchAction::NewVisit},
        {"--NewVisit", LaunchAction::NewVisit},
        {"--NEW", LaunchAction::NewVisit},
        {"--new/", LaunchAction::NewVisit},
        {"/new-visit", LaunchAction::NewVisit},
        {"new-visit", LaunchAction::None},
        {"--", LaunchAction::None},
        {"/", LaunchAction::None},
        {"--/", LaunchAction::Open},  // a word of slashes only is the empty word
        {"//", LaunchAction::Open},
        {"---settings", LaunchAction::None},
        {"--settİngs", LaunchAction::None},  // a dotted capital I is no ASCII letter
        {"--open", LaunchAction::Open},
        {"--paste", LaunchAction::Paste},
        {"--send-to-emr", LaunchAction::SendToEmr},
        {"--sendtoemr", LaunchAction::SendToEmr},
        {"--emr-assist", LaunchAction::EmrAssist},
        {"/emrassist", LaunchAction::EmrAssist},
        {"--unknown", LaunchAction::None},
        {"--emr-window-checks", LaunchAction::None},
        {"--ÉTTINGS", LaunchAction::None},  // only ASCII letters are lower-cased
        {"tavo://open", LaunchAction::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tavo::launch_action(c.argument), c.expected) << c.argument;
        EXPECT_EQ(tavo::launch_action_of_arg(c.argument), c.expected) << c.argument;
    }
}

// These names end up in log lines such as "action: NewVisit", which other tests compare as text.
TEST(LaunchAction, LogNames) {
    EXPECT_EQ(tavo::launch_action_name(LaunchAction::Open), "Open");
    EXPECT_EQ(tavo::launch_action_name(LaunchAction::NewVisit), "NewVisit");
    EXPECT_EQ(tavo::launch_action_name(LaunchAction::SendToEmr), "SendToEmr");
    EXPECT_EQ(tavo::launch_action_name(LaunchAction::EmrAssist), "EmrAssist");
}
