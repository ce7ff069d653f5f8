#pragma once
// The dictation error card, and the display name of the dictation language used in its
// texts and in the bar's hints.
#include <optional>
#include <string>
#include <string_view>

#include "dictation/ptt_state.h"
#include "shell/app.h"

namespace tavo {

// The card of an error code; `language_name` is what "nothing-heard" names when the language
// is not auto-detect (none: English).
CardSpec dictation_error_card(std::string_view code, bool auto_detect, const std::optional<std::string>& language_name);

// Shows the card of `code` and returns the bar to its ready view after 6 s ("nothing-heard")
// or 8 s, unless something newer was shown meanwhile.
void show_dictation_error(const App& app, std::string_view code);

// The language code in effect: the choice, or for "account" the account's ("eng" without one).
std::string effective_language_code(std::string_view choice, const std::optional<std::string>& account_language);
// The display name of that language cut before " (": none for English and for unknown codes.
std::optional<std::string> effective_language_name(std::string_view choice,
                                                   const std::optional<std::string>& account_language);
// The same from the current settings and the account the engine reported.
std::optional<std::string> dictation_language_display(const App& app);

}  // namespace tavo
