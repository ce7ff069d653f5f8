#pragma once
// The paste primitive: a text into the focused application through the clipboard, with the
// user's clipboard put back afterwards unless someone changed it meanwhile.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "emr/paste_outcome.h"
#include "shell/app.h"

namespace tavo {

// Puts the text on the clipboard, waits for the modifier keys (and `trigger_keys`) to be up,
// sends Ctrl+V, waits `restore_delay` and restores the earlier contents when nobody wrote to
// the clipboard since our write. None when pasted; KeysHeld or PasteFailed when the text was
// left on the clipboard instead (nothing is restored then). With `expected_pid`, Ctrl+V goes
// only into that process's window; another in front by then: FocusChanged, the text left too.
std::optional<CopyReason> clipboard_paste(const App& app, std::string_view text,
                                          std::chrono::milliseconds restore_delay,
                                          std::span<const std::string> trigger_keys = {},
                                          std::optional<std::uint32_t> expected_pid = std::nullopt);

// The text on the clipboard and Ctrl+V, nothing else (the fill path restores on its own).
std::expected<void, std::string> paste_for_fill(const App& app, std::string_view text);

// Leaves the text on the clipboard for the user (a failure is ignored) and hands back the reason.
CopyReason copy_to_clipboard(const App& app, std::string_view text, CopyReason reason);

}  // namespace tavo
