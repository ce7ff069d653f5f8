// `receive_note`: the web application hands over a copied note for the paste hotkey.
#include <algorithm>

#include <fmt/format.h>

#include "emr/clipboard.h"
#include "emr/received_note.h"
#include "pages/command_args.h"
#include "pages/command_bodies.h"
#include "pages/command_replies.h"
#include "settings/hotkey_label.h"
#include "settings/settings_unicode.h"
#include "shell/app_state.h"
#include "shell/status_line.h"

namespace tavo {
namespace {

constexpr std::size_t note_max_chars = 200'000;
constexpr std::size_t note_html_max_bytes = 2'000'000;

std::size_t scalar_count(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

AppCommandReply receive_note_command(const AppCommandCall& call) {
    CommandArgs args(call.command, call.args);
    auto text = args.text("text");
    if (!text) return std::unexpected(text.error());
    auto via_clipboard = args.boolean("viaClipboard");
    if (!via_clipboard) return std::unexpected(via_clipboard.error());
    auto html = args.optional_text("html");
    if (!html) return std::unexpected(html.error());

    if (call.label != "main") return std::unexpected(std::string(not_allowed_text));
    if (is_blank(*text) || scalar_count(*text) > note_max_chars)
        return std::unexpected(std::string("empty or too large"));

    // Oversized HTML is dropped silently; the plain text still makes the note.
    std::optional<std::string_view> kept_html;
    if (*html && (*html)->size() <= note_html_max_bytes) kept_html = **html;

    // The bridge has just put the note on the clipboard itself when it says so; otherwise
    // whatever the clipboard holds now belongs to the note's arrival.
    std::optional<std::string> clipboard_at_arrival =
        *via_clipboard ? std::optional<std::string>(*text) : clipboard_text(call.app);

    auto& shared = state<AppState>(call.app);
    {
        auto slot = shared.received_note.lock();
        store_received_note(*slot, *text, kept_html, false,
                            clipboard_at_arrival ? std::optional<std::string_view>(*clipboard_at_arrival) : std::nullopt);
    }

    const Settings settings = shared.settings.get();
    NoteReply reply{hotkey_label(settings.hotkeys.paste), settings.sectionMode};
    set_status(call.app, fmt::format("Note ready · {}", reply.hotkey), true);
    return note_reply_json(reply);
}

}  // namespace tavo
