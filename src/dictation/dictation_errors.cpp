#include "dictation/dictation_errors.h"

#include <chrono>

#include <fmt/format.h>

#include "dictation/bar_cards.h"
#include "dictation/bar_view.h"
#include "settings/settings.h"
#include "shell/app_state.h"

namespace tavo {
namespace {

struct ErrorText {
    std::string_view code;
    std::string_view title;
    std::string_view detail;
    std::string_view action;  // empty: none
};

constexpr ErrorText error_texts[] = {
    {"offline", "You're offline", "Connect to the internet and try again.", ""},
    {"signed-out", "Sign in to TAVO first", "Open TAVO, sign in, then try again.", "openTavo"},
    {"no-engine", "Sign in to TAVO first", "Open TAVO, sign in, then try again.", "openTavo"},
    {"no-access", "Radiology dictation is not on for this account", "", ""},
    {"permission", "Microphone access is off",
     "Allow TAVO Desktop in System Settings \u203a Privacy & Security \u203a Microphone.", "openMicSettings"},
    {"microphone", "No microphone found", "Connect a microphone and try again.", ""},
    {"maintenance", "TAVO is under maintenance", "New recordings will be available when maintenance ends.", ""},
    {"edit-failed", "Couldn't edit the selection", "Nothing was replaced. Try again, or edit it by hand.", ""},
    {"fill-failed", "Couldn't write the report", "Please dictate that part again.", ""},
    {"no-templates", "Add a dictation template in TAVO first",
     "New visit \u203a Voice to Text Dictation \u203a Dictate into a report template.", "openTavo"},
};

constexpr ErrorText other_error{"", "Couldn't reach TAVO", "Check the connection and try again.", ""};

}  // namespace

CardSpec dictation_error_card(std::string_view code, bool auto_detect, const std::optional<std::string>& language_name) {
    if (code == "nothing-heard") {
        std::string detail = auto_detect ? std::string("No speech heard. Check the microphone.")
                                         : fmt::format("Not {}? Tray \u203a Dictation language",
                                                       language_name.value_or("English"));
        return {"error", "neutral", "Didn't catch that", std::move(detail), {}};
    }
    const ErrorText* text = &other_error;
    for (const ErrorText& t : error_texts)
        if (t.code == code) text = &t;
    CardSpec card{"error", "error", std::string(text->title), std::string(text->detail), {}};
    if (!text->action.empty()) card.actions.emplace_back(text->action);
    return card;
}

void show_dictation_error(const App& app, std::string_view code) {
    std::optional<std::string> name;
    bool auto_detect = false;
    if (code == "nothing-heard") {
        const std::string choice = state<AppState>(app).settings.get().dictation.language;
        const std::optional<std::string> account = state<PttState>(app).account.get().language;
        auto_detect = effective_language_code(choice, account) == "detect";
        name = effective_language_name(choice, account);
    }
    show_bar_card(app, dictation_error_card(code, auto_detect, name));
    revert_bar_later(app, code == "nothing-heard" ? std::chrono::seconds(6) : std::chrono::seconds(8));
}

std::string effective_language_code(std::string_view choice, const std::optional<std::string>& account_language) {
    if (choice == "account") return account_language.value_or("eng");
    return std::string(choice);
}

std::optional<std::string> effective_language_name(std::string_view choice,
                                                   const std::optional<std::string>& account_language) {
    const std::string code = effective_language_code(choice, account_language);
    if (code == "eng") return std::nullopt;
    auto name = dictation_language_name(code);
    if (!name) return std::nullopt;
    const std::size_t cut = name->find(" (");
    return std::string(name->substr(0, cut));
}

std::optional<std::string> dictation_language_display(const App& app) {
    const std::string choice = state<AppState>(app).settings.get().dictation.language;
    return effective_language_name(choice, state<PttState>(app).account.get().language);
}

}  // namespace tavo
