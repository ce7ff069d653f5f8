/*
 * Runs a text through the clipboard into the focused application, or only leaves it there. The
 * full paste holds one lock across save, write, Ctrl+V and restore, and carries the sequence from
 * its own write to the restore, which uses it to notice a later change. The fill variant takes no
 * lock and saves nothing.
 */
#include "emr/clipboard_paste.h"

#include "emr/clipboard.h"
#include "emr/paste_clock.h"
#include "emr/paste_keys.h"
#include "emr/paste_lock.h"

namespace tavo {

using namespace std::chrono_literals;

std::optional<CopyReason> clipboard_paste(const App& app, std::string_view text,
                                          std::chrono::milliseconds restore_delay,
                                          std::span<const std::string> trigger_keys,
                                          std::optional<std::uint32_t> expected_pid) {
    // Waits while a fill (or another paste) has the clipboard. None here means this thread
    // holds it already, or this is the main thread, which never waits for it.
    auto lock = take_paste_lock(app);
    // Saved before the write below; afterwards the clipboard would already hold the pasted text.
    const SavedClipboard saved = save_clipboard(app);
    auto sequence = set_clipboard_and_sequence(app, text);
    if (!sequence) return CopyReason::PasteFailed;
    if (!wait_modifiers_up(app, trigger_keys)) return CopyReason::KeysHeld;
    paste_clock().sleep(40ms);
    if (auto sent = send_paste_keys(app, chord_deadline, expected_pid); !sent)
        return sent.error() == focus_moved_text ? CopyReason::FocusChanged : CopyReason::PasteFailed;
    // The target application reads the clipboard some time after the keys arrive, so restoring at
    // once could make it paste the old contents.
    paste_clock().sleep(restore_delay);
    restore_clipboard_if_unchanged(app, saved_contents(saved), *sequence);
    return std::nullopt;
}

std::expected<void, std::string> paste_for_fill(const App& app, std::string_view text) {
    if (auto written = set_clipboard_and_sequence(app, text); !written) return std::unexpected(written.error());
    return run_input_on_main(app, chord_deadline, "Paste timed out", ctrl_v_worker, ChordChecks{.keys_up = true, .hotkey_keys = {}});
}

CopyReason copy_to_clipboard(const App& app, std::string_view text, CopyReason reason) {
    (void)set_clipboard_text(app, text);
    return reason;
}

}  // namespace tavo
