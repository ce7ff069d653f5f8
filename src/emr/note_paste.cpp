#include "emr/note_paste.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include <fmt/format.h>

#include "emr/paste_clock.h"
#include "emr/paste_keys.h"
#include "emr/paste_lock.h"
#include "emr/safe_label.h"
#include "emr/sections.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/status_line.h"

namespace tavo {
namespace {

using namespace std::chrono_literals;

// Gives the busy flag back once: at the explicit release before the last status, or when the
// press leaves by any other way.
class BusyRelease {
public:
    explicit BusyRelease(std::atomic<bool>& flag) : flag_(flag) {}
    BusyRelease(const BusyRelease&) = delete;
    BusyRelease& operator=(const BusyRelease&) = delete;
    ~BusyRelease() { release(); }
    void release() {
        if (!released_) flag_.store(false);
        released_ = true;
    }

private:
    std::atomic<bool>& flag_;
    bool released_ = false;
};

bool is_blank_text(const platform::ClipboardItem& item) {
    return item.mime == "text/plain" && trim_note_space(item.data).empty();
}

}  // namespace

void paste_hotkey_task(const App& app) { paste_received_note(app); }

NoteRestore note_restore(const SavedClipboard& saved, std::string_view pasted, const std::string& note_text) {
    NoteRestore restore;
    if (auto text = clipboard_to_restore(saved.text, pasted, note_text)) {
        restore.contents = saved_contents(saved);
        restore.remembered = std::move(text);
        return restore;
    }
    const bool held_note_text = saved.text && !normalize_note_text(*saved.text).empty();
    if (held_note_text) return restore;
    if (std::ranges::any_of(saved.items, [](const auto& item) { return !is_blank_text(item); }))
        restore.contents = saved.items;
    return restore;
}

std::string section_status_label(std::string_view title) {
    if (is_canonical_section_title(title)) return std::string(title);
    return safe_label(title);
}

std::string paste_status(const PasteChoice& choice) {
    if (!choice.label) return "Pasted note";
    if (choice.last_section) return fmt::format("Pasted {} · last section", section_status_label(*choice.label));
    return fmt::format("Pasted {} · next: {}", section_status_label(*choice.label),
                       section_status_label(choice.next_label.value_or("")));
}

void paste_received_note(const App& app) {
    auto& shared = state<AppState>(app);
    BusyRelease busy(shared.paste_busy);
    auto finish = [&](const std::string& status) {
        busy.release();
        set_status(app, status, true);
    };

    // A fill or another paste has the clipboard: this press is ignored like a second press.
    auto clipboard_lock = try_paste_lock(app);
    if (!clipboard_lock && paste_lock_held()) {
        diag_log("paste: ignored, another paste or fill has the clipboard");
        return;
    }

    const Settings settings = shared.settings.get();
    // Read before the note lock: the clipboard may wait on another application.
    const SavedClipboard saved = save_clipboard(app);

    std::optional<PasteChoice> choice;
    {
        auto note = shared.received_note.lock();
        choice = choose_paste(*note, saved.text, settings.sectionMode, settings.stripSectionHeadings,
                              settings.noteTtlMinutes, paste_clock().now());
    }
    if (!choice) return finish("Copy a note in TAVO first");

    auto sequence = choice->html ? set_clipboard_html(app, choice->text, *choice->html)
                                 : set_clipboard_and_sequence(app, choice->text);
    if (!sequence) return finish(sequence.error());

    const auto hotkey_keys = hotkey_main_keys(settings.hotkeys.paste);
    if (!wait_modifiers_up(app, hotkey_keys)) {
        remember_clipboard_text(*shared.received_note.lock(), choice->text);
        return finish("Keys held too long; text is on the clipboard");
    }

    paste_clock().sleep(40ms);
    if (auto sent = send_paste_keys(app); !sent) return finish(sent.error());

    paste_clock().sleep(std::chrono::milliseconds(settings.restoreDelayMs));
    NoteRestore restore = note_restore(saved, choice->text, choice->note_text);
    if (restore_clipboard_if_unchanged(app, restore.contents, *sequence)) {
        auto note = shared.received_note.lock();
        if (restore.remembered) {
            remember_clipboard_text(*note, *restore.remembered);
        } else {
            note->clipboard_text.reset();
        }
    } else {
        diag_log("paste: the clipboard changed during the paste; it is left as it is");
    }
    finish(paste_status(*choice));
}

}  // namespace tavo
