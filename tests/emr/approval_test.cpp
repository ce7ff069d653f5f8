/*
 * Checks who may be read by Send to EMR and how the clinician's answer arrives. The gate compares
 * an approved app with the app found, and its result selects the refusal text. Approvals are kept
 * in a list by account id, and the approved app is looked up with the account held in PttState.
 * The gate, text and list tests work on plain values, the account test needs managed states, and
 * the last test uses one-shot channels.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "emr/approval.h"
#include "fakes/fake_desktop.h"
#include "fakes/fake_framework.h"
#include "shell/app_state.h"

namespace {

using tavo::EmrApp;
using tavo::GateResult;

// The third field is the host, and its absence means different things by role: an approval without
// a host covers every site, while a found app without one had no readable address.
const EmrApp chrome{"chrome", "Chrome", std::nullopt, true};
const EmrApp chrome_at_chart{"chrome", "Chrome", "chart.example.org", true};
const EmrApp accuro{"accuro", "Accuro", std::nullopt, false};

TEST(EmrGate, ComparesAppThenHost) {
    struct Case {
        const char* name;
        std::optional<EmrApp> approved;
        EmrApp identity;
        GateResult gate;
    };
    // The app is compared before the host, so accuro against chrome gives OtherApp. The host rule
    // has a direction: an approval for chart.example.org refuses an app with no host, but an
    // approval with no host accepts chart.example.org. Letter case does not matter for either
    // field.
    const Case cases[] = {
        {"no approval", std::nullopt, chrome, GateResult::NoApproval},
        {"another app", accuro, chrome, GateResult::OtherApp},
        {"app in other case", EmrApp{"Chrome", "Chrome", std::nullopt, true}, chrome, GateResult::Allowed},
        {"approval without host allows every site", chrome, chrome_at_chart, GateResult::Allowed},
        {"same host in other case", chrome_at_chart, EmrApp{"chrome", "Chrome", "Chart.Example.org", true},
         GateResult::Allowed},
        {"another site", chrome_at_chart, EmrApp{"chrome", "Chrome", "mail.example.org", true},
         GateResult::OtherHost},
        {"address bar not read", chrome_at_chart, chrome, GateResult::OtherHost},
        {"both unreadable", EmrApp{"", "", std::nullopt, false}, EmrApp{"", "", std::nullopt, false},
         GateResult::Allowed},
    };
    for (const auto& c : cases) EXPECT_EQ(tavo::emr_gate(c.approved, c.identity), c.gate) << c.name;
}

TEST(EmrGate, RefusalTextsAndLabels) {
    EXPECT_EQ(tavo::emr_app_label(accuro), "Accuro");
    EXPECT_EQ(tavo::emr_app_label(chrome_at_chart), "Chrome · chart.example.org");
    // The title uses the app's name alone, while the body uses the full label with the host, so
    // the clinician sees which site was approved.
    EXPECT_EQ(tavo::emr_refusal_text(chrome_at_chart, GateResult::OtherHost),
              (tavo::RefusalText{"Open your Chrome chart first",
                                 "Chrome is open on another site. Send to EMR reads only your EMR: Chrome · "
                                 "chart.example.org. Nothing was read."}));
    EXPECT_EQ(tavo::emr_refusal_text(accuro, GateResult::OtherApp),
              (tavo::RefusalText{"Open your Accuro chart first",
                                 "Send to EMR reads only your EMR: Accuro. Nothing was read. To use another app, "
                                 "choose Change EMR window in the tray menu."}));
    EXPECT_EQ(tavo::gate_result_name(GateResult::OtherHost), "OtherHost");
}

TEST(EmrApprovals, OneEntryPerAccount) {
    // Account "a" appears twice on purpose, to show how duplicates are treated.
    const std::vector<tavo::EmrApproval> list = {{"a", accuro}, {"b", chrome}, {"a", chrome}, {"c", accuro}};
    // Both old entries for "a" go and the new one is added at the end, while "b" and "c" keep
    // their order.
    EXPECT_EQ(tavo::approvals_with(list, "a", chrome_at_chart),
              (std::vector<tavo::EmrApproval>{{"b", chrome}, {"c", accuro}, {"a", chrome_at_chart}}));
    // No app means removal: "b" goes, nothing is added, and the duplicates of another account
    // stay.
    EXPECT_EQ(tavo::approvals_with(list, "b", std::nullopt),
              (std::vector<tavo::EmrApproval>{{"a", accuro}, {"a", chrome}, {"c", accuro}}));
    EXPECT_EQ(tavo::approvals_with({}, "d", accuro), (std::vector<tavo::EmrApproval>{{"d", accuro}}));

    // With duplicates the first entry wins, here accuro and not chrome.
    EXPECT_EQ(tavo::find_emr_approval(list, "a"), accuro);
    EXPECT_EQ(tavo::find_emr_approval(list, "A"), std::nullopt);  // byte for byte
    EXPECT_EQ(tavo::find_emr_approval(list, ""), std::nullopt);
}

TEST(EmrApprovals, ApprovedAppBelongsToTheSignedInAccount) {
    fakes::FakeFramework fw;
    fakes::FakeDesktop desk;
    tavo::App app{&fw, &desk};
    EXPECT_EQ(tavo::approved_emr_app(app), std::nullopt);  // no states yet

    tavo::Settings settings;
    settings.emr.approved = {{"acct-1", accuro}, {"acct-2", chrome}};
    fw.states().manage(std::make_unique<tavo::AppState>("settings.json", settings));
    fw.states().manage(std::make_unique<tavo::PttState>());
    EXPECT_EQ(tavo::approved_emr_app(app), std::nullopt);  // nobody signed in

    // The temporary lock lasts until the end of this statement, so the lookup that follows can
    // take it again.
    tavo::state<tavo::PttState>(app).account.lock()->account_id = "acct-2";
    EXPECT_EQ(tavo::approved_emr_app(app), chrome);
    EXPECT_EQ(tavo::account_info_snapshot(app).account_id, "acct-2");
    // An account without an entry gets nothing, even though other accounts on this computer have
    // approvals.
    tavo::state<tavo::PttState>(app).account.lock()->account_id = "acct-3";
    EXPECT_EQ(tavo::approved_emr_app(app), std::nullopt);
}

TEST(WaitForDecision, AnswerOrNothing) {
    auto [yes_sender, yes_receiver] = platform::make_one_shot<bool>();
    // The lambda must be mutable because sending changes the sender it owns.
    std::thread answer([sender = std::move(yes_sender)]() mutable { sender.send(true); });
    EXPECT_EQ(tavo::wait_for_decision(std::move(yes_receiver)), true);
    answer.join();

    // The answer is sent before anyone waits, and it must still be delivered.
    auto [no_sender, no_receiver] = platform::make_one_shot<bool>();
    no_sender.send(false);
    EXPECT_EQ(tavo::wait_for_decision(std::move(no_receiver)), false);

    auto [dropped_sender, dropped_receiver] = platform::make_one_shot<bool>();
    { auto gone = std::move(dropped_sender); }
    // A sender destroyed without answering ends the wait with no value, which callers can tell
    // apart from a refusal (false).
    EXPECT_EQ(tavo::wait_for_decision(std::move(dropped_receiver)), std::nullopt);
}

}  // namespace
