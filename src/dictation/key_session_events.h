#pragma once
// Carrying out one step of the push-to-talk key session: the engine command, the bar's card,
// the front application, and the threads a start leaves running.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "dictation/key_session.h"
#include "shell/app.h"

namespace tavo {

// Carries out `event` for session `id`. Any thread but the main thread (a start waits for it).
void handle_ptt_event(const App& app, PttEvent event, std::uint64_t id);

// The bar's hint while a dictation listens: "{key} paste · {key} + Space pause" in toggle mode,
// "Release {key} to paste" in hold mode, with " · {language}" when the language has a name.
std::string listening_hint(bool toggle, const std::string& key_label, const std::optional<std::string>& language);
// The toggle-mode hint, which a latched or resumed session shows in either mode.
std::string hands_free_hint(const std::string& key_label, const std::optional<std::string>& language);

// The application that gets a dictation's result, chosen at its start: the foreign foreground
// process, else the one that had the keyboard before the bar took it, else the bar's record.
std::optional<std::uint32_t> choose_front_process(std::optional<std::uint32_t> foreground, std::uint32_t own_pid,
                                                  bool bar_had_keyboard, std::uint32_t bar_had_pid,
                                                  const FrontProcess& bar_front);

// At a stop: when another foreign application is in front than the one recorded at the start,
// the result goes there (and the change is logged); then the text field is noted again.
void retarget_front_app_at_stop(const App& app);

// The wall clock (milliseconds since 1970) the bar's timer counts from; tests set their own.
std::function<std::uint64_t()>& key_session_wall_clock();

}  // namespace tavo
