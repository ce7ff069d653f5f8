#pragma once
// The review window `emr-review`: writing its view, placing, showing and hiding the card, and
// the screen that asks which window is the EMR. Callable from any thread: window operations
// run on the main thread (inline there, posted from elsewhere), and a missing window makes
// them do nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "emr/emr_state.h"
#include "emr/window_rect.h"
#include "shell/app.h"

namespace tavo {

// Places the card at the top-right corner of the monitor that holds the anchor (the EMR
// window), or of the primary monitor; it is not shown.
void show_emr_review(const App& app, const std::optional<WindowRect>& anchor);

// Shows the card without giving it the focus and without placing it.
void show_emr_card(const App& app);

// Hides `emr-review`.
void hide_emr_review(const App& app);

enum class ShowCard : std::uint8_t { No, Yes };

// The one way every step writes the view: lock, change, copy, unlock, emit the copy; then,
// with ShowCard::Yes, show the card.
void write_emr_review(const App& app, const std::function<void(EmrReview&)>& change, ShowCard show);

// A screen that replaces the view: phase, title, detail and elapsed time, no rows, no hint, no
// patients. With a placement the card is first placed at it (an anchor or none); it is shown.
struct ReviewPlacement {
    std::optional<WindowRect> anchor;
};
struct ReviewScreen {
    std::string phase;
    std::string title;
    std::string detail;
    std::uint64_t elapsedMs = 0;
};
void show_emr_screen(const App& app, const ReviewScreen& screen, const std::optional<ReviewPlacement>& placement);

// The review window asks which window is the EMR; it does not wait for the answer.
void ask_emr_window(const App& app);

// Which window the choose watch may take: any usable one (`chooseWait`), or one other than
// the window in front when choosing began (`chooseOther`: that one was just declined).
enum class ChooseFrom : std::uint8_t { AnyWindow, OtherWindow };

// The review window shows "Click your EMR chart now…" and the watch for that click starts.
void choose_emr_window_command(const App& app, ChooseFrom from = ChooseFrom::AnyWindow);

}  // namespace tavo
