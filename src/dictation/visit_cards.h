#pragma once
// The Visit bar's faces: one card on the bar in visit mode, the idle set-up bar, and the
// writes to the bar's visit view, each of which carries a fresh copy of the visit's clock.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dictation/ptt_state.h"
#include "dictation/visit_state.h"
#include "shell/app.h"

namespace tavo {

// A visit the bar must keep showing: starting, recording or saving.
bool visit_in_hand(VisitStatus status);

// The `name` of the visit template whose value is the view's chosen one; empty when none.
std::string visit_template_name(const HudVisit& view);
std::string visit_template_name(const App& app);

// One card on the Visit bar; the bar is shown (placed first when it was hidden).
void show_visit_card(const App& app, const CardSpec& spec);
// The idle Visit bar: while a visit is starting, recording or saving the current card stays
// and the bar only comes up; otherwise the engine is asked for the set-up and the set-up card
// (or "Sign in to TAVO first" once a set-up said signed out) shows.
void show_visit_setup(const App& app);

// Mirrors the recording into the visit view, applies `change` under the view's lock, and
// pushes the view. `change` may only change fields.
void update_visit_view(const App& app, const std::function<void(HudState&)>& change);

void set_visit_microphone(const App& app, const std::optional<std::string>& microphone);
// Playback audio needs no permission here: the support is "ready" and no notice shows.
void set_visit_audio_ready(const App& app);
void set_visit_consented(const App& app, bool consented);
void set_visit_note_language(const App& app, std::int64_t note_language);
void set_visit_template(const App& app, const std::string& value);
void set_verify_count(const App& app, std::uint64_t count);

}  // namespace tavo
