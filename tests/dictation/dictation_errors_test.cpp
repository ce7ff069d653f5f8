// The dictation error cards with their reverts, and the language name they use.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "dictation/dictation_errors.h"
#include "fakes/fake_app.h"

using namespace std::chrono_literals;

namespace tavo {
namespace {

// These tests show dictation error cards on a fake app and read the result back from the bar's
// record. The code goes into show_dictation_error, the card lands in ptt.hud, and the fake clock
// decides when it reverts to the ready bar, so no test waits in real time. The account and
// settings records feed the one card text that names a language, and the last test calls that name
// lookup directly, without an app.
struct ErrorCards : ::testing::Test {
    fakes::FakeApp fake;
    App& app = fake.app;
    PttState& ptt = fake.ptt();

    void SetUp() override {
        fake.use_one_screen();
        ptt.account.lock()->enabled = true;
    }
    // Returns the record by value, so a test can compare several fields of one moment while the
    // card changes later.
    HudState view() { return ptt.hud.get(); }
};

TEST_F(ErrorCards, EveryCodeShowsItsCardAndReverts) {
    struct Case {
        std::string code;
        std::string tone;
        std::string title;
        std::string detail;
        std::vector<std::string> actions;
        std::chrono::milliseconds revert;
    };
    const std::string sign_in = "Open TAVO, sign in, then try again.";
    const std::string reach = "Check the connection and try again.";
    // The last three rows pin the fallback: "connection", an unknown code and an empty code give
    // the same card. The neutral tone and the 6 s revert belong to "nothing-heard" alone; the
    // other rows are errors that stay 8 s.
    const std::vector<Case> cases = {
        {"offline", "error", "You're offline", "Connect to the internet and try again.", {}, 8s},
        {"signed-out", "error", "Sign in to TAVO first", sign_in, {"openTavo"}, 8s},
        {"no-engine", "error", "Sign in to TAVO first", sign_in, {"openTavo"}, 8s},
        {"no-access", "error", "Radiology dictation is not on for this account", "", {}, 8s},
        {"permission", "error", "Microphone access is off",
         "Allow TAVO Desktop in System Settings \u203a Privacy & Security \u203a Microphone.", {"openMicSettings"}, 8s},
        {"microphone", "error", "No microphone found", "Connect a microphone and try again.", {}, 8s},
        {"maintenance", "error", "TAVO is under maintenance", "New recordings will be available when maintenance ends.", {}, 8s},
        {"edit-failed", "error", "Couldn't edit the selection", "Nothing was replaced. Try again, or edit it by hand.", {}, 8s},
        {"fill-failed", "error", "Couldn't write the report", "Please dictate that part again.", {}, 8s},
        {"no-templates", "error", "Add a dictation template in TAVO first",
         "New visit \u203a Voice to Text Dictation \u203a Dictate into a report template.", {"openTavo"}, 8s},
        {"nothing-heard", "neutral", "Didn't catch that", "Not English? Tray \u203a Dictation language", {}, 6s},
        {"connection", "error", "Couldn't reach TAVO", reach, {}, 8s},
        {"something new", "error", "Couldn't reach TAVO", reach, {}, 8s},
        {"", "error", "Couldn't reach TAVO", reach, {}, 8s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const auto generation = ptt.bar_generation.load();
        // A running timer is planted first, so the startedAt check below proves that the card
        // clears it.
        ptt.hud.lock()->startedAt = 123;
        show_dictation_error(app, c.code);
        const HudState shown = view();
        EXPECT_EQ(shown.phase, "error");
        EXPECT_EQ(shown.tone, c.tone);
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.detail, c.detail);
        EXPECT_EQ(shown.actions, c.actions);
        EXPECT_FALSE(shown.startedAt);
        EXPECT_TRUE(shown.visible);
        EXPECT_EQ(shown.keyLabel, "Right Ctrl");
        EXPECT_EQ(ptt.bar_generation.load(), generation + 1);
        // Stops one millisecond short of the revert, then takes the last one. For "nothing-heard"
        // that is 5999 ms with the card still up, and "ready" at 6000 ms.
        fake.advance(c.revert - 1ms);
        EXPECT_EQ(view().title, c.title) << "not yet";
        fake.advance(1ms);
        EXPECT_EQ(view().phase, "ready") << "back to the ready bar";
    }
}

// On the fake clock the offline card is due to revert at 8 s and the microphone card, shown at 4
// s, at 12 s. At 8 s the first revert must leave the newer card alone. At 12 s the second card's
// own revert comes due, but the session is recording by then.
TEST_F(ErrorCards, ANewerCardOrADictationKeepsTheErrorsRevertAway) {
    show_dictation_error(app, "offline");
    fake.advance(4s);
    show_dictation_error(app, "microphone");
    fake.advance(4s);
    EXPECT_EQ(view().title, "No microphone found") << "the first card's revert found a newer card";
    ptt.key_session.lock()->status = KeySessionStatus::Recording;
    fake.advance(4s);
    EXPECT_EQ(view().title, "No microphone found") << "a dictation runs";
}

TEST_F(ErrorCards, NothingHeardNamesTheLanguageInEffect) {
    struct Case {
        std::string choice;
        std::optional<std::string> account;
        std::string detail;
    };
    // A language chosen in settings beats the account's, so "fra" with "eng" names French.
    // "account" defers to the account, an unset or unknown language reads as English, and
    // detection names no language, so its card speaks of the microphone instead.
    const std::vector<Case> cases = {
        {"detect", std::nullopt, "No speech heard. Check the microphone."},
        {"account", "detect", "No speech heard. Check the microphone."},
        {"account", std::nullopt, "Not English? Tray \u203a Dictation language"},
        {"account", "fra", "Not French? Tray \u203a Dictation language"},
        {"fra", "eng", "Not French? Tray \u203a Dictation language"},
        {"eng", "fra", "Not English? Tray \u203a Dictation language"},
        {"cmn", std::nullopt, "Not Mandarin? Tray \u203a Dictation language"},
        {"xyz", std::nullopt, "Not English? Tray \u203a Dictation language"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice + " / " + c.account.value_or("none"));
        fake.shared().settings.lock()->dictation.language = c.choice;
        ptt.account.lock()->language = c.account;
        show_dictation_error(app, "nothing-heard");
        EXPECT_EQ(view().detail, c.detail);
        EXPECT_EQ(view().tone, "neutral");
    }
}

TEST(LanguageName, TheCodeInEffectCutBeforeItsNote) {
    struct Case {
        std::string choice;
        std::optional<std::string> account;
        std::optional<std::string> name;
    };
    // An empty result stands for English as well as for an unknown or unset language, so callers
    // supply their own wording for it. Detection does return a name here, "Auto-detect", although
    // the nothing-heard card does not use it.
    const std::vector<Case> cases = {
        {"eng", std::nullopt, std::nullopt},
        {"account", std::nullopt, std::nullopt},
        {"account", "eng", std::nullopt},
        {"account", "por", "Portuguese"},
        {"detect", std::nullopt, "Auto-detect"},
        {"cmn", "eng", "Mandarin"},
        {"spa", std::nullopt, "Spanish"},
        {"jap", std::nullopt, "Japanese"},
        {"fra", std::nullopt, "French"},
        {"klingon", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        EXPECT_EQ(effective_language_name(c.choice, c.account), c.name);
    }
}

}  // namespace
}  // namespace tavo
