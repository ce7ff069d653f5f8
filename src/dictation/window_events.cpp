#include "dictation/window_events.h"

#include <string_view>

#include "dictation/bar_moves.h"
#include "dictation/main_follow.h"
#include "shell/tray.h"
#include "shell/tray_commands.h"

namespace tavo {
namespace {

bool hides_on_close(std::string_view label) {
    return label == "main" || label == "settings" || label == "dictation-guide";
}

}  // namespace

platform::WindowEventOutcome on_window_event(const App& app, const platform::WindowEvent& event) {
    using Outcome = platform::WindowEventOutcome;
    using Kind = platform::WindowEvent::Kind;
    if (event.kind == Kind::Moved && event.label == "ptt-hud") {
        // Only a frame the framework can give is remembered.
        if (auto frame = app.fw().window_frame(event.label)) on_bar_moved(app, *frame);
        return Outcome::Proceed;
    }
    if (event.label == "main" && event.kind == Kind::Resized) on_main_window_resized(app);
    if (event.label == "main" && event.kind == Kind::Focused) on_main_window_focused(app, event.focused);
    if (event.kind != Kind::CloseRequested || !hides_on_close(event.label))
        return Outcome::Proceed;
    if (event.label == "main" && !tray_available()) {
        quit_app(app, 0);
        return Outcome::Proceed;
    }
    (void)app.fw().hide_window(event.label);
    if (event.label == "main") main_window_went_away(app);
    return Outcome::Prevent;
}

void install_window_event_handler(const App& app) {
    App copy = app;
    app.fw().set_window_event_handler(
        [copy](const platform::WindowEvent& event) { return on_window_event(copy, event); });
}

}  // namespace tavo
