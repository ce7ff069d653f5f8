/*
 * Decides what each key event or bar press means for the one `KeySession`, and passes the result
 * on to be carried out. The step functions only change the session and return a `PttStep`; the
 * functions taking an `App` lock the session, take the step, let the lock go, and then call
 * `handle_ptt_event` or show a card. A session moves from Idle to Recording to Writing, and a
 * cancel takes it from Recording straight back to Idle. The flags set at a press or during a hold
 * decide what the matching release does.
 */
#include "dictation/key_session.h"

#include <utility>

#include "dictation/bar_view.h"
#include "dictation/dictation_errors.h"
#include "dictation/dictation_reads.h"
#include "dictation/key_events.h"
#include "dictation/key_session_events.h"
#include "dictation/ptt_clock.h"
#include "dictation/visit_key.h"
#include "dictation/visit_state.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

using Status = KeySessionStatus;

// Each start takes a fresh id, so later work can tell whether the session it belongs to is still
// the current one.
PttStep start_session(KeySession& session, std::uint64_t now, bool latched) {
    const std::uint64_t id = session.next_id++;
    session.status = Status::Recording;
    session.latched = latched;
    session.paused = false;
    session.session_id = id;
    session.pressed_at = now;
    return {PttEvent::Start, id};
}

PttStep press(KeySession& session, std::uint64_t now) {
    if (session.key_down) return {};  // a repeat while held
    session.key_down = true;
    session.stop_on_release = false;
    session.ignore_release = false;
    switch (session.status) {
        case Status::Writing: return {PttEvent::Busy, session.session_id};
        case Status::Idle: return start_session(session, now, false);
        case Status::Recording:
            // A press during a recording only arms the stop; the release carries it out. That
            // leaves room for Space or another key in between to change what the release means.
            session.stop_on_release = session.latched || session.toggle;
            return {};
    }
    return {};
}

PttStep release(KeySession& session, std::uint64_t now) {
    if (!session.key_down) return {};
    session.key_down = false;
    // Both flags are consumed here whatever happens next, so neither can leak into the following
    // press.
    const bool stop_on_release = std::exchange(session.stop_on_release, false);
    const bool ignore_release = std::exchange(session.ignore_release, false);
    if (ignore_release || session.status != Status::Recording) return {};
    const std::uint64_t id = session.session_id;
    if (stop_on_release && !session.paused) {
        session.status = Status::Writing;
        return {PttEvent::Stop, id};
    }
    // An armed release on a paused session resumes it instead of stopping it. The next full press
    // and release then stops.
    if (stop_on_release) {
        session.latched = true;
        session.paused = false;
        return {PttEvent::Resume, id};
    }
    if (session.latched) return {};
    if (session.toggle) {
        session.latched = true;  // the next press finishes
        return {};
    }
    // Clamped to 0 when the clock reads earlier than the press, since the unsigned difference
    // would wrap to a huge hold and stop the session. Pressed at 1000 and released at 1250, the
    // hold is 250 and the session latches; released at 1300 it is 300 and the session stops.
    const std::uint64_t held = now > session.pressed_at ? now - session.pressed_at : 0;
    if (held >= hold_stop_ms) {
        session.status = Status::Writing;
        return {PttEvent::Stop, id};
    }
    session.latched = true;
    return {PttEvent::Latched, id};
}

PttStep other_key(KeySession& session) {
    if (session.status != Status::Recording || !session.key_down) return {};
    // A hands-free recording survives a chord: only the coming release is disarmed, so using the
    // key in a shortcut does not end the dictation.
    if (session.latched) {
        session.ignore_release = true;
        return {};
    }
    // A chord with the dictation key is a shortcut, not a dictation.
    session.key_down = false;
    // With `key_down` already cleared, the release that follows returns at its first check and
    // gives no second event.
    session.status = Status::Idle;
    return {PttEvent::Cancel, session.session_id};
}

PttStep space(KeySession& session) {
    if (!session.key_down || session.status != Status::Recording) return {};
    const bool was_paused = session.paused;
    session.latched = true;
    session.paused = !was_paused;
    // The release of the key held with Space must not stop or resume anything. So hold, Space,
    // release leaves the session paused and latched, and a further press and release resumes it.
    session.ignore_release = true;
    return {was_paused ? PttEvent::Resume : PttEvent::Pause, session.session_id};
}

}  // namespace

PttStep ptt_key_step(KeySession& session, PttKeyEvent event, std::uint64_t now) {
    switch (event) {
        case 0: return press(session, now);
        case 1: return release(session, now);
        case 2: return other_key(session);
        case 3: return space(session);
        default: return {};
    }
}

PttStep bar_main_press(KeySession& session, std::uint64_t now) {
    // While the key is held its release will decide the session's fate, so the button does
    // nothing.
    if (session.key_down) return {};
    switch (session.status) {
        // Starts latched, as a button press has no key release that could end the session.
        case Status::Idle: return start_session(session, now, true);
        case Status::Writing: return {PttEvent::Busy, session.session_id};
        case Status::Recording:
            if (session.paused) {
                session.latched = true;
                session.paused = false;
                return {PttEvent::Resume, session.session_id};
            }
            session.status = Status::Writing;
            return {PttEvent::Stop, session.session_id};
    }
    return {};
}

void on_ptt_key(const App& app, PttKeyEvent event) {
    if (event > 3) return;
    auto& ptt = state<PttState>(app);
    // The visit gets the key only while no dictation is under way. Otherwise a dictation started
    // earlier would lose the release or press that ends it.
    if (key_serves_visit(app) && ptt.key_session.lock()->status == Status::Idle) {
        VisitKeyAction action;
        if (auto* visits = try_state<VisitState>(app)) action = visit_key_event(*visits->recording.lock(), event);
        visit_key_toggle(app, action);
        return;
    }
    if (!ptt.account.get().enabled) return;
    const std::uint64_t now = ptt_clock_ms(ptt);
    PttStep step;
    {
        auto session = ptt.key_session.lock();
        step = ptt_key_step(*session, event, now);
    }
    // Runs after the session lock's scope has closed: a start whose command cannot be sent locks
    // the session again to end it.
    handle_ptt_event(app, step.event, step.id);
    publish_recording_flag(app);
}

void discard_dictation_from_bar(const App& app) {
    auto& ptt = state<PttState>(app);
    PttStep step;
    {
        auto session = ptt.key_session.lock();
        if (session->status == Status::Recording) {
            session->status = Status::Idle;
            // `key_down` is left alone. If the key is still held, its release finds the session
            // Idle and gives no event.
            step = {PttEvent::Cancel, session->session_id};
        }
    }
    if (step.event == PttEvent::Cancel) diag_log("push-to-talk: recording discarded from the bar");
    handle_ptt_event(app, step.event, step.id);
    publish_recording_flag(app);
    refresh_bar(app);
}

void end_dictation_on_reload(const App& app) {
    auto* ptt = try_state<PttState>(app);
    if (!ptt) return;
    bool ended = false;
    {
        auto session = ptt->key_session.lock();
        // Writing counts here as well as Recording. The key flags are cleared too, so the release
        // of a key held across the reload gives no step.
        if (session->status != Status::Idle) {
            session->status = Status::Idle;
            session->key_down = false;
            session->stop_on_release = false;
            session->ignore_release = false;
            ended = true;
        }
    }
    if (!ended) return;
    publish_recording_flag(app);
    diag_log("push-to-talk: TAVO reloaded; dictation ended");
    show_dictation_error(app, "connection");
}

}  // namespace tavo
