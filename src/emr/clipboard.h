#pragma once
// Clipboard operations of the paste paths, for worker threads and the main thread alike:
// each step runs on the main thread (inline when already there) with a deadline.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clipboard.h"
#include "shell/app.h"

namespace tavo {

// A foreign text longer than this many characters counts as no text.
inline constexpr std::size_t max_clipboard_text_chars = 200'000;

// The type that keeps what we write out of clipboard managers' histories, and its value.
inline constexpr std::string_view password_manager_hint = "x-kde-passwordManagerHint";
inline constexpr std::string_view password_manager_hint_value = "secret";

// The clipboard as it was before a paste.
struct SavedClipboard {
    // Its plain text; none when it held none, could not be read, or the text was too long.
    std::optional<std::string> text;
    // The contents to put back, text first; empty when nothing could be captured.
    std::vector<platform::ClipboardItem> items;
    // The first read answered in time: an empty save is an empty clipboard, not a silent owner.
    bool answered = false;
};

// Empties the clipboard and writes `text` as plain text marked for clipboard managers to skip.
// The error reads "Clipboard unavailable: {}" with the clipboard's own sentence.
std::expected<void, std::string> set_clipboard_text(const App& app, std::string_view text);

// The same; answers the clipboard's change count right after the write.
std::expected<std::uint64_t, std::string> set_clipboard_and_sequence(const App& app, std::string_view text);

// Writes the text and its HTML form as one content, marked like set_clipboard_text.
std::expected<std::uint64_t, std::string> set_clipboard_html(const App& app, std::string_view text,
                                                             std::string_view html);

// The clipboard's plain text as another application offers it; none when it holds none,
// cannot be read in time, or holds more than max_clipboard_text_chars.
std::optional<std::string> clipboard_text(const App& app);

// Reads the clipboard's text and captures the types that can be put back (plain text, HTML,
// PNG, URI list, each size-capped). Stops at the first type that does not arrive in time;
// any failure leaves that part out.
SavedClipboard save_clipboard(const App& app);

// The clipboard's change count; none when the main thread did not answer in time.
std::optional<std::uint64_t> clipboard_sequence(const App& app);

// With a text: writes it back as plain text, unmarked. Without: empties the clipboard.
// Failures are ignored.
void restore_clipboard(const App& app, const std::optional<std::string>& text);

// Writes `text` back as plain text, unmarked; failures are ignored.
void restore_clipboard_text(const App& app, std::string_view text);

// Puts `contents` back unmarked, or empties the clipboard when there are none; but only while
// the clipboard's change count still equals `sequence` (the count after our own write), so a
// copy the user made in the meantime is kept. Answers whether the clipboard was touched.
bool restore_clipboard_if_unchanged(const App& app, const std::vector<platform::ClipboardItem>& contents,
                                    std::uint64_t sequence);

// What a saved clipboard puts back: all captured types, or its text alone when the capture
// found nothing else.
std::vector<platform::ClipboardItem> saved_contents(const SavedClipboard& saved);

// The capture loop of save_clipboard, on its own so that it can be followed without a
// clipboard: `read` gives a type's bytes (inner none: not offered or too large), or outer none
// when the read did not finish in time, which ends the capture.
using TimedRead = std::function<std::optional<std::optional<std::string>>(const std::string& mime)>;
std::vector<platform::ClipboardItem> capture_clipboard_types(const std::vector<std::string>& offered,
                                                             const TimedRead& read);

}  // namespace tavo
