/*
 * Decides before each action whether the pass may go on, and waits a short while for the EMR
 * window to return to the front. It also refreshes the session's window rectangle.
 */
#include "assist/guard.h"

#include <fmt/format.h>

#include "assist/title_fingerprint.h"
#include "emr/window_info.h"

namespace tavo::assist {
namespace {

using namespace std::chrono_literals;

// Seven checks have six waits between them, so the guard gives up after about 3 seconds of
// waiting.
constexpr int front_checks = 7;
constexpr auto between_checks = 500ms;

}  // namespace

bool stop_requested(const AssistSession& session) {
    if (session.stop_flag && session.stop_flag->load()) return true;
    return session.input && session.input->escape_held();
}

Readiness wait_emr_ready(AssistSession& session) {
    if (stop_requested(session)) return readiness::Stopped{};
    if (session.action_count >= max_actions)
        return readiness::Lost{fmt::format("Stopped after {} actions", max_actions)};
    for (int n = 1; n <= front_checks; ++n) {
        auto rect = visible_window_rect(session.app, session.window);
        if (!rect) return readiness::Lost{"The EMR window was closed"};
        // Stored on every check because the window may have moved since the last action.
        session.window_rect = *rect;
        // Compared only when the session holds a fingerprint; a changed title ends the pass at
        // once, without waiting.
        if (session.fingerprint && window_title_fingerprint(session.app, session.window) != session.fingerprint)
            return readiness::Lost{"The EMR window changed (another chart?); nothing more was typed"};
        if (is_foreground_window(session.app, session.window)) return readiness::Ready{};
        // The window is pulled forward once only; later rounds just wait for it.
        if (n == 1 && force_foreground(session.app, session.window)) return readiness::Ready{};
        if (n == front_checks) return readiness::Lost{"Another window stayed in front of the EMR; nothing was typed"};
        session.log(fmt::format("assist: EMR not in front, waiting ({} of {})", n, front_checks - 1));
        session_status(session, "Waiting for the EMR window to come to the front…");
        session.sleep(between_checks);
        if (stop_requested(session)) return readiness::Stopped{};
    }
    return readiness::Lost{"Another window stayed in front of the EMR; nothing was typed"};
}

}  // namespace tavo::assist
