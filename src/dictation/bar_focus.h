#pragma once
// The dictation bar's keyboard: it takes the keyboard only while its template picker is open
// and gives it back to the application it took it from; its size as its page measures it,
// its minimized pill, its microphone choice and its drag. Any thread: window steps run on the
// main thread (inline there, posted and waited for from a worker).
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app.h"

namespace tavo {

struct BarFocusRelease {
    bool had = false;       // the bar held the keyboard while a foreign application was in front
    std::uint32_t pid = 0;  // that application's process
};

// The bar takes the keyboard and opens its template picker; an idle bar shows "Choose a
// template", a running dictation keeps its card.
void open_dictation_box(const App& app);
// Gives the keyboard back. With `wait`, when the bar had it and one of this program's windows
// is still in front, sleeps 120 ms so the previous application has it again before a paste.
BarFocusRelease release_bar_focus(const App& app, bool wait);
// release_bar_focus, then the picker is told it closed; a "pick" card goes back to the ready bar.
void close_template_picker(const App& app, bool wait);
// take: the bar accepts the focus and comes in front; otherwise it refuses the focus again
// and `give_back_to` (a process) comes in front, when given.
void set_bar_focusable(const App& app, bool take, std::optional<std::uint32_t> give_back_to = std::nullopt);

// What the 120 ms wait sleeps with; tests put a recorder here.
std::function<void(std::chrono::milliseconds)>& bar_focus_sleeper();

// The bar page's measured size "height,pill height,width" (logical pixels): only finite plain
// decimals count; a height that is not one is 76, the others are then absent.
struct BarSize {
    double height = 76;
    std::optional<double> pill_height;
    std::optional<double> width;
    bool operator==(const BarSize&) const = default;
};
BarSize parse_bar_size(const std::optional<std::string>& text);
// Stores the clamped sizes and places the bar for them; the first size fixes the bar's anchor
// where the window stands.
void resize_bar(const App& app, const BarSize& size);

void set_bar_minimized(const App& app, bool minimized);
// The bar's and the visit view's chosen microphone; none for the default.
void set_microphone_choice(const App& app, const std::optional<std::string>& id);
// Starts moving the bar with the mouse; a refusal is logged once.
void window_start_dragging(const App& app);

// One of this program's windows is the foreground window.
bool own_window_in_front(const App& app);

}  // namespace tavo
