#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "dictation/ptt_state.h"
#include "fakes/fake_framework.h"
#include "shell/app_state.h"
#include "shell/tray_menu.h"
#include "tray_outline.h"

namespace {

using tavo::DictationKind;

// What the menu is built from: the settings and the other records it reads.
struct MenuState {
    tavo::Settings settings;
    tavo::AccountInfo account;
    std::optional<std::string> update;
    std::optional<std::string> notice;
    std::optional<std::string> last_report;
};

struct MenuCase {
    const char* name;
    std::function<void(MenuState&)> arrange;
    std::string outline;
};

const std::string notice_rows =
    "⚠ Ctrl+Alt+R is used by another app #hotkeys-taken (off)\n"
    "Retry hotkeys #hotkeys-retry\n"
    "---\n";
const std::string head_rows =
    "Open TAVO | Ctrl+Alt+R #open\n"
    "New visit #new-visit\n"
    "Paste latest note | Ctrl+Alt+V #paste\n";
const std::string emr_rows_without_account =
    "Send to EMR (beta) | Ctrl+Alt+E #send-emr\n"
    "EMR window: not chosen yet #emr-app (off)\n"
    "Choose EMR window… #emr-change (off)\n"
    "Forget EMR window #emr-forget (off)\n"
    "> EMR Assist\n"
    "  Learn… #assist-learn\n"
    "  Run… #assist-run\n"
    "  ---\n"
    "  Stop #assist-stop\n";
std::string tail_rows(bool section_mode, bool staging) {
    return std::string("---\n") + (section_mode ? "[x]" : "[ ]") +
           " Section mode (S, O, A, P one at a time) #section-mode\n"
           "Forget note now #clear-note\n"
           "---\n"
           "> Environment\n"
           "  " + (staging ? "[ ]" : "[x]") + " Production (prod.tavo.test) #env-production\n"
           "  " + (staging ? "[x]" : "[ ]") + " Staging, for testing (app.tavo.test) #env-staging\n"
           "Settings… #settings\n"
           "> Help\n"
           "  Copy diagnostics for TAVO support #diag-copy\n"
           "  Open log folder #diag-folder\n"
           "---\n";
}
const std::string quit_row = "Quit TAVO Desktop #quit\n";
// The languages submenu at two spaces: the account row, then the table with `chosen` marked.
std::string language_rows(const std::string& account_name, const std::string& chosen) {
    static const std::pair<const char*, const char*> table[] = {
        {"detect", "Auto-detect (switches between languages)"}, {"eng", "English"},
        {"cmn", "Mandarin (普通话)"}, {"por", "Portuguese (Português)"}, {"spa", "Spanish (Español)"},
        {"fra", "French (Français)"}, {"jap", "Japanese (日本語)"}};
    std::string out = "> Dictation language #ptt-languages\n  ";
    out += chosen == "account" ? "[x]" : "[ ]";
    out += " Same as my TAVO account (" + account_name + ") #ptt-lang:account\n  ---\n";
    for (const auto& [code, name] : table)
        out += std::string("  ") + (chosen == code ? "[x] " : "[ ] ") + name + " #ptt-lang:" + code + "\n";
    return out;
}

void with_dictation(MenuState& s) {
    s.account.known = true;
    s.account.signed_in = true;
    s.account.enabled = true;
    s.account.account_id = "acct-1";
}

const tavo::TemplateRef chest_ct{"r1", "Chest CT", DictationKind::Radiology};
const tavo::TemplateRef soap{"c1", "SOAP & plan", DictationKind::Clinical};
const tavo::TemplateRef knee{"r2", "Knee MRI", DictationKind::Radiology};

const MenuCase menu_cases[] = {
    {"DefaultsGiveTheTwelveBaseEntries", [](MenuState&) {}, head_rows + tail_rows(false, false) + quit_row},
    {"SectionModeAndStagingAreMarked",
     [](MenuState& s) {
         s.settings.sectionMode = true;
         s.settings.environment = tavo::Environment::Staging;
     },
     head_rows + tail_rows(true, true) + quit_row},
    {"ChangedHotkeysShowTheirLabels",
     [](MenuState& s) {
         s.settings.hotkeys.open = "Shift+Super+KeyO";
         s.settings.hotkeys.paste = "control+alt+Digit5";
     },
     "Open TAVO | Shift+Win+O #open\nNew visit #new-visit\nPaste latest note | Ctrl+Alt+5 #paste\n" +
         tail_rows(false, false) + quit_row},
    {"SendToEmrWithoutAccountOffersNothingToChooseOrForget",
     [](MenuState& s) { s.settings.emr.enabled = true; },
     head_rows + emr_rows_without_account + tail_rows(false, false) + quit_row},
    {"ApprovalOfTheSignedInAccountIsNamed",
     [](MenuState& s) {
         s.settings.emr.enabled = true;
         s.account.account_id = "acct-1";
         s.settings.emr.approved = {
             {"acct-0", {"accuro", "Accuro", std::nullopt, false}},
             {"acct-1", {"chrome", "OSCAR & Co", "emr.clinic.example", true}},
         };
     },
     head_rows +
         "Send to EMR (beta) | Ctrl+Alt+E #send-emr\n"
         "EMR window: OSCAR & Co · emr.clinic.example #emr-app (off)\n"
         "Change EMR window… #emr-change\n"
         "Forget EMR window #emr-forget\n"
         "> EMR Assist\n  Learn… #assist-learn\n  Run… #assist-run\n  ---\n  Stop #assist-stop\n" +
         tail_rows(false, false) + quit_row},
    {"AccountWithoutApprovalMayChooseButNotForget",
     [](MenuState& s) {
         s.settings.emr.enabled = true;
         s.account.account_id = "acct-2";
         s.settings.emr.approved = {{"acct-1", {"accuro", "Accuro", std::nullopt, false}}};
     },
     head_rows +
         "Send to EMR (beta) | Ctrl+Alt+E #send-emr\n"
         "EMR window: not chosen yet #emr-app (off)\n"
         "Choose EMR window… #emr-change\n"
         "Forget EMR window #emr-forget (off)\n"
         "> EMR Assist\n  Learn… #assist-learn\n  Run… #assist-run\n  ---\n  Stop #assist-stop\n" +
         tail_rows(false, false) + quit_row},
    {"DictationRadiologyWithTemplatesOfBothKinds",
     [](MenuState& s) {
         with_dictation(s);
         s.account.templates = {chest_ct, soap, knee};
         s.account.language = "por";
         s.settings.dictation.mode = tavo::DictationMode::Toggle;
         // The selected radiology id is a clinical template's: it shows checked among the others.
         s.settings.dictation.lastTemplateId = "c1";
         s.settings.dictation.lastClinicalTemplateId = "r1";
         s.last_report = "visit-9";
     },
     head_rows +
         "---\n"
         "Dictate: press Right Ctrl #ptt-info (off)\n"
         "> Report template #ptt-templates\n"
         "  [ ] Chest CT #ptt-tpl:r1\n"
         "  [ ] Knee MRI #ptt-tpl:r2\n"
         "  ---\n"
         "  Other templates #ptt-others (off)\n"
         "  [x] SOAP & plan #ptt-tpl:c1\n" +
         language_rows("Portuguese (Português)", "account") +
         "Show or hide the dictation bar | Ctrl+Alt+H #ptt-box\n"
         "Open last report in TAVO #ptt-open-last\n"
         "Dictation set-up… #ptt-guide\n"
         "---\n" +
         tail_rows(false, false) + quit_row},
    {"DictationClinicalWithOnlyOtherTemplatesAndUnknownAccountLanguage",
     [](MenuState& s) {
         with_dictation(s);
         s.account.templates = {chest_ct};
         s.account.language = "xx";
         s.settings.dictation.kind = DictationKind::Clinical;
         s.settings.dictation.language = "jap";
         s.settings.dictation.hotkey = "Control+Shift+D";
         s.settings.dictation.hudHotkey = "Alt+KeyB";
     },
     head_rows +
         "---\n"
         "Dictate: hold or tap Ctrl+Shift+D #ptt-info (off)\n"
         "> Clinical template #ptt-templates\n"
         "  No dictation templates yet #ptt-none (off)\n"
         "  ---\n"
         "  Other templates #ptt-others (off)\n"
         "  [ ] Chest CT #ptt-tpl:r1\n" +
         language_rows("English", "jap") +
         "Show or hide the dictation bar | Alt+B #ptt-box\n"
         "Open last note in TAVO #ptt-open-last (off)\n"
         "Dictation set-up… #ptt-guide\n"
         "---\n" +
         tail_rows(false, false) + quit_row},
    {"DictationOffForTheAccountHidesItsBlock",
     [](MenuState& s) {
         s.account.known = true;
         s.account.signed_in = true;
         s.account.templates = {chest_ct};
     },
     head_rows + tail_rows(false, false) + quit_row},
    {"UpdateGoesAboveQuit", [](MenuState& s) { s.update = "0.3.0"; },
     head_rows + tail_rows(false, false) + "Restart to update to 0.3.0 #update-restart\n---\n" + quit_row},
    {"EverythingAtOnceKeepsTheOrder",
     [](MenuState& s) {
         with_dictation(s);
         s.account.account_id.reset();
         s.settings.emr.enabled = true;
         s.update = "1.0.0";
         s.notice = "Ctrl+Alt+R is used by another app";
     },
     notice_rows + head_rows +
         "---\n"
         "Dictate: hold or tap Right Ctrl #ptt-info (off)\n"
         "> Report template #ptt-templates\n"
         "  No dictation templates yet #ptt-none (off)\n" +
         language_rows("English", "account") +
         "Show or hide the dictation bar | Ctrl+Alt+H #ptt-box\n"
         "Open last report in TAVO #ptt-open-last (off)\n"
         "Dictation set-up… #ptt-guide\n"
         "---\n" + emr_rows_without_account + tail_rows(false, false) +
         "Restart to update to 1.0.0 #update-restart\n---\n" + quit_row},
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class TrayMenuModel : public ::testing::TestWithParam<MenuCase> {};

TEST_P(TrayMenuModel, OutlineOfTheBuiltMenu) {
    MenuState given;
    GetParam().arrange(given);

    fakes::FakeFramework fw;
    tavo::App app{&fw, nullptr};
    fw.states().manage(std::make_unique<tavo::AppState>("settings.json", given.settings));
    auto& shared = tavo::state<tavo::AppState>(app);
    if (given.notice) shared.hotkey_notice.set(tavo::HotkeyNotice{*given.notice, "body", *given.notice});
    fw.states().manage(std::make_unique<tavo::PttState>());
    auto& ptt = tavo::state<tavo::PttState>(app);
    ptt.account.set(given.account);
    ptt.last_report_visit.set(given.last_report);
    fw.states().manage(std::make_unique<tavo::UpdateState>());
    if (given.update) tavo::state<tavo::UpdateState>(app).pending.set(tavo::PendingUpdate{*given.update, {}});

    tavo::TrayMenu menu = tavo::build_tray_menu(app);

    EXPECT_EQ(tavo::test::menu_outline(menu.model), GetParam().outline);
    // The three check items named for the record are the menu's own.
    EXPECT_EQ(menu.section_mode, (tavo::TrayMenuItemHandle{menu.id, "section-mode"}));
    EXPECT_EQ(menu.env_staging, (tavo::TrayMenuItemHandle{menu.id, "env-staging"}));
    EXPECT_EQ(menu.env_production, (tavo::TrayMenuItemHandle{menu.id, "env-production"}));
}

INSTANTIATE_TEST_SUITE_P(States, TrayMenuModel, ::testing::ValuesIn(menu_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrayMenuModel, EveryBuildIsANewMenu) {
    fakes::FakeFramework fw;
    tavo::App app{&fw, nullptr};
    fw.states().manage(std::make_unique<tavo::AppState>("settings.json", tavo::Settings{}));
    EXPECT_NE(tavo::build_tray_menu(app).id, tavo::build_tray_menu(app).id);
}

TEST(TrayMenuModel, TemplatesSplitByKindKeepTheirOrder) {
    auto [radiology, others] = tavo::split_templates_by_kind({knee, soap, chest_ct}, DictationKind::Radiology);
    EXPECT_EQ(radiology, (std::vector<tavo::TemplateRef>{knee, chest_ct}));
    EXPECT_EQ(others, (std::vector<tavo::TemplateRef>{soap}));
}

}  // namespace
