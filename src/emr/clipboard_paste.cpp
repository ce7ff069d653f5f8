#include "emr/clipboard_paste.h"

#include "emr/clipboard.h"
#include "emr/paste_clock.h"
#include "emr/paste_keys.h"

namespace tavo {

using namespace std::chrono_literals;

std::optional<CopyReason> clipboard_paste(const App& app, std::string_view text,
                                          std::chrono::milliseconds restore_delay,
                                          std::span<const std::string> trigger_keys) {
    const SavedClipboard saved = save_clipboard(app);
    auto sequence = set_clipboard_and_sequence(app, text);
    if (!sequence) return CopyReason::PasteFailed;
    if (!wait_modifiers_up(app, trigger_keys)) return CopyReason::KeysHeld;
    paste_clock().sleep(40ms);
    if (!send_paste_keys(app)) return CopyReason::PasteFailed;
    paste_clock().sleep(restore_delay);
    restore_clipboard_if_unchanged(app, saved_contents(saved), *sequence);
    return std::nullopt;
}

std::expected<void, std::string> paste_for_fill(const App& app, std::string_view text) {
    if (auto written = set_clipboard_and_sequence(app, text); !written) return std::unexpected(written.error());
    return send_paste_keys(app);
}

CopyReason copy_to_clipboard(const App& app, std::string_view text, CopyReason reason) {
    (void)set_clipboard_text(app, text);
    return reason;
}

}  // namespace tavo
