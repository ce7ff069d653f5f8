#include "dictation/selection_copy.h"

#include <chrono>

#include <fmt/format.h>

#include "dictation/bar_view.h"
#include "dictation/dictation_reads.h"
#include "dictation/ptt_state.h"
#include "emr/clipboard.h"
#include "emr/focused_edit.h"
#include "emr/paste_clock.h"
#include "emr/paste_keys.h"
#include "emr/paste_lock.h"
#include "platform/delays.h"
#include "settings/settings_unicode.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

using namespace std::chrono_literals;

constexpr auto copy_settle = 60ms;
constexpr int change_tries = 10;
constexpr auto change_poll = 30ms;

bool still_recording(const App& app, std::uint64_t id) {
    auto session = state<PttState>(app).key_session.lock();
    return session->status == KeySessionStatus::Recording && session->session_id == id;
}

// Puts the user's contents back when our copy replaced them.
void restore_if_changed(const App& app, const SavedClipboard& saved, std::uint64_t before) {
    const std::optional<std::uint64_t> now = clipboard_sequence(app);
    if (!now || *now == before) return;
    restore_clipboard_if_unchanged(app, saved_contents(saved), *now);
}

}  // namespace

std::size_t selection_line_count(std::string_view text) {
    std::size_t lines = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (!trim_white_space(text.substr(start, end - start)).empty()) ++lines;
        start = end + 1;
    }
    return lines > 0 ? lines : 1;
}

std::string selection_title(std::size_t lines) {
    return fmt::format("Editing {} selected line{}", lines, lines > 1 ? "s" : "");
}

void capture_selection(const App& app, std::uint64_t id, bool allowed) {
    (void)platform::run_after(copy_settle, [app, id, allowed] { capture_selection_now(app, id, allowed); },
                              "ptt-selection");
}

void capture_selection_now(const App& app, std::uint64_t id, bool allowed) {
    std::optional<std::string> text = copy_selection(app, allowed);
    if (!text || !still_recording(app, id)) return;
    const std::size_t lines = selection_line_count(*text);
    diag_log(fmt::format("selection edit: {} selected line(s)", lines));
    auto& ptt = state<PttState>(app);
    ptt.captured_selection.set(std::move(text));
    {
        auto hud = ptt.hud.lock();
        if (!phase_is_live(hud->phase)) return;
        hud->title = selection_title(lines);
    }
    push_hud_state(app);
}

std::optional<std::string> copy_selection(const App& app, bool allowed) {
    if (!allowed) return std::nullopt;
    if (!focused_edit(app)) return std::nullopt;

    // One clipboard user at a time: a paste's restore delay and this copy never interleave.
    auto lock = take_paste_lock(app);
    const SavedClipboard saved = save_clipboard(app);
    if (!saved.answered) return std::nullopt;  // an owner that does not answer: leave it be
    const std::optional<std::uint64_t> before = clipboard_sequence(app);
    if (!before) return std::nullopt;

    if (!press_key_on_main(app, PressKey::Copy)) {
        restore_if_changed(app, saved, *before);
        return std::nullopt;
    }
    bool changed = false;
    for (int i = 0; i < change_tries && !changed; ++i) {
        paste_clock().sleep(change_poll);
        const std::optional<std::uint64_t> now = clipboard_sequence(app);
        changed = now && *now != *before;
    }
    if (!changed) return std::nullopt;  // nothing was selected; the clipboard is as it was

    std::optional<std::string> text = clipboard_text(app);
    restore_if_changed(app, saved, *before);
    if (!text || trim_white_space(*text).empty()) return std::nullopt;
    return text;
}

}  // namespace tavo
