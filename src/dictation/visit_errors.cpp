/*
 * Maps an error code to a card through a fixed table and shows it on the Visit bar.
 * show_visit_error adds the one piece of live state, whether a visit id is known, so
 * visit_error_card itself depends on nothing but its arguments.
 */
#include "dictation/visit_errors.h"

#include <array>

#include "dictation/visit_cards.h"
#include "dictation/visit_state.h"

namespace tavo {
namespace {

struct VisitErrorText {
    // A string_view, so codes are compared by their characters and not by pointer.
    std::string_view code;
    const char* title;
    const char* detail;
    const char* action;  // "" for none
};

// Shared by "no-engine", "signed-out" and "unavailable", which therefore look the same to the
// user.
constexpr const char* sign_in_title = "Sign in to TAVO first";
constexpr const char* sign_in_detail = "Open TAVO, sign in, then start the visit again.";

// "failed" must stay last, because the lookup falls back to the final entry. The size must match
// the number of rows: a larger one would add entries with null text at the end, and the fallback
// would pick one of those.
constexpr std::array<VisitErrorText, 14> visit_errors{{
    {"note", "TAVO couldn't write this note", "Open the visit in TAVO to try again.", "reviewVisit"},
    {"slow", "The note is taking longer than usual", "It will appear in TAVO when it is ready.", "reviewVisit"},
    {"lost", "The recording stopped", "TAVO reloaded. What was recorded is under Pending recordings in TAVO.",
     "openTavo"},
    {"busy", "A visit is already recording", "Stop it first.", ""},
    {"upload", "The recording didn't upload", "It is kept under Pending recordings in TAVO. Retry it there.",
     "openTavo"},
    {"storage", "Couldn't keep the recording on this computer", "The disk may be full. Free some space and try again.",
     ""},
    {"template", "Choose a template", "The template is no longer available. Pick another one.", ""},
    {"no-engine", sign_in_title, sign_in_detail, "openTavo"},
    {"signed-out", sign_in_title, sign_in_detail, "openTavo"},
    {"unavailable", sign_in_title, sign_in_detail, "openTavo"},
    {"permission", "Microphone access is off", "Allow TAVO Desktop under Privacy & Security \u203a Microphone.", ""},
    {"microphone", "No microphone found", "Connect a microphone, or choose another one.", ""},
    {"maintenance", "TAVO is under maintenance", "New recordings will be available when maintenance ends.", ""},
    {"failed", "Couldn't reach TAVO", "Check the connection and try again.", ""},
}};

}  // namespace

CardSpec visit_error_card(std::string_view code, bool has_visit_id) {
    const VisitErrorText* found = &visit_errors.back();
    for (const VisitErrorText& entry : visit_errors)
        if (entry.code == code) found = &entry;
    // "slow" is the one code with a neutral look, since its note is still expected.
    CardSpec card{"error", code == "slow" ? "neutral" : "error", found->title, found->detail, {}};
    const std::string_view action = found->action;
    // The review needs a visit to open; without one the card offers nothing.
    if (!action.empty() && (action != "reviewVisit" || has_visit_id)) card.actions.emplace_back(action);
    return card;
}

void show_visit_error(const App& app, std::string_view code) {
    // visit_start clears this id, so an error before the service has named the new visit offers no
    // review.
    const bool has_visit_id = state<VisitState>(app).note_visit_id.get().has_value();
    show_visit_card(app, visit_error_card(code, has_visit_id));
}

}  // namespace tavo
