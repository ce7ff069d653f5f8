/*
 * Pastes into the focused field of one process and judges the result by comparing the field's
 * value before and after. The outcome is Pasted unless a check or the paste itself gives a reason
 * for Copied.
 */
#include "emr/focus_paste.h"

#include "emr/clipboard_paste.h"
#include "emr/focused_edit.h"
#include "emr/paste_clock.h"
#include "emr/ui_automation.h"
#include "emr/window_info.h"

namespace tavo {

using namespace std::chrono_literals;

namespace {

// Together with the gap this gives a slow field about 600 ms to show the text.
constexpr int value_reads = 12;
constexpr auto value_read_gap = 50ms;

}  // namespace

bool wait_value_change(const App& app, const platform::ElementRef& element, const std::string& before) {
    for (int read = 0; read < value_reads; ++read) {
        const std::optional<std::string> now = element_value_text(app, element);
        if (!now || *now != before) return true;
        paste_clock().sleep(value_read_gap);
    }
    return false;
}

FocusPasteResult paste_into_focus(const App& app, std::string_view text, std::optional<std::uint32_t> target_pid,
                                  std::chrono::milliseconds restore_delay) {
    const std::optional<std::uint32_t> front = foreground_process_id(app);
    // An unknown foreground process is treated like a wrong one.
    if (!target_pid || !front || *front != *target_pid)
        return {Copied{copy_to_clipboard(app, text, CopyReason::FocusChanged)}};

    const platform::ElementRef field = focused_edit(app);
    // The value has to be read before the paste, or there would be nothing to compare with.
    const std::optional<std::string> before = field ? element_value_text(app, field) : std::nullopt;
    if (auto reason = clipboard_paste(app, text, restore_delay, {}, target_pid)) return {Copied{*reason}};

    const FocusPasteResult pasted{Pasted{}, text.size(), *target_pid};
    // Without a field or an earlier value there is no evidence of failure, so no wait takes place.
    if (!field || !before || wait_value_change(app, field, *before)) return pasted;
    // The primitive put the user's clipboard back; the text goes there again for a paste by hand.
    return {Copied{copy_to_clipboard(app, text, CopyReason::NotPasted)}};
}

}  // namespace tavo
