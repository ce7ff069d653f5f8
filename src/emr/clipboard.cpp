#include "emr/clipboard.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "platform/framework.h"

namespace tavo {
namespace {

using namespace std::chrono_literals;
using platform::ClipboardItem;

// A read waits for the owning application; past this the worker stops asking.
constexpr auto read_deadline = 1500ms;
// Long enough to outlast one foreign read that Qt is still waiting on when we give up on it.
constexpr auto write_deadline = 6s;

constexpr std::string_view held_elsewhere =
    "The native clipboard is not accessible due to being held by another party.";

struct CapturedType {
    std::string_view mime;
    std::size_t max_bytes;
};

// What is put back after a paste, in this order. The password-manager hint travels with a
// user's own copied secret, so that our restore does not hand it to a clipboard history.
constexpr std::array<CapturedType, 4> captured_types{{
    {"text/html", 8u << 20},
    {"image/png", 32u << 20},
    {"text/uri-list", 1u << 20},
    {password_manager_hint, 64},
}};
constexpr std::size_t max_captured_text_bytes = 8u << 20;

std::size_t code_points(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::ranges::count_if(utf8, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Runs `step` with the clipboard on the main thread; none when it did not run in time.
template <class R>
std::optional<R> on_main(const App& app, std::chrono::milliseconds deadline,
                         std::function<R(platform::Clipboard&)> step) {
    platform::Desktop* desk = app.desktop;
    return platform::run_on_main_and_wait_for<R>(
        app.fw(), deadline, [desk, step = std::move(step)] { return step(desk->clipboard()); });
}

std::vector<ClipboardItem> marked_text(std::string_view text) {
    return {{"text/plain", std::string(text)},
            {std::string(password_manager_hint), std::string(password_manager_hint_value)}};
}

std::expected<std::uint64_t, std::string> write_marked(const App& app, std::vector<ClipboardItem> items) {
    using Result = std::expected<std::uint64_t, std::string>;
    auto result = on_main<Result>(app, write_deadline, [items = std::move(items)](platform::Clipboard& clip) -> Result {
        if (auto written = clip.write(items); !written) return std::unexpected(written.error());
        return clip.change_count();
    });
    if (!result) return std::unexpected(std::string("Clipboard unavailable: ") + std::string(held_elsewhere));
    if (!*result) return std::unexpected("Clipboard unavailable: " + result->error());
    return **result;
}

}  // namespace

std::expected<void, std::string> set_clipboard_text(const App& app, std::string_view text) {
    auto written = set_clipboard_and_sequence(app, text);
    if (!written) return std::unexpected(written.error());
    return {};
}

std::expected<std::uint64_t, std::string> set_clipboard_and_sequence(const App& app, std::string_view text) {
    return write_marked(app, marked_text(text));
}

std::expected<std::uint64_t, std::string> set_clipboard_html(const App& app, std::string_view text,
                                                             std::string_view html) {
    auto items = marked_text(text);
    items.insert(items.begin() + 1, ClipboardItem{"text/html", std::string(html)});
    return write_marked(app, std::move(items));
}

std::vector<ClipboardItem> capture_clipboard_types(const std::vector<std::string>& offered, const TimedRead& read) {
    std::vector<ClipboardItem> captured;
    for (const auto& type : captured_types) {
        std::string mime(type.mime);
        if (std::ranges::find(offered, mime) == offered.end()) continue;
        auto bytes = read(mime);
        if (!bytes) break;  // the owner is slow; every further read would block the main thread too
        if (*bytes && (*bytes)->size() <= type.max_bytes) captured.push_back({mime, std::move(**bytes)});
    }
    return captured;
}

std::optional<std::string> clipboard_text(const App& app) {
    auto text = on_main<std::optional<std::string>>(app, read_deadline,
                                                    [](platform::Clipboard& clip) { return clip.text(); });
    if (!text || !*text || code_points(**text) > max_clipboard_text_chars) return std::nullopt;
    return std::move(*text);
}

SavedClipboard save_clipboard(const App& app) {
    SavedClipboard saved;
    auto text = on_main<std::optional<std::string>>(app, read_deadline,
                                                    [](platform::Clipboard& clip) { return clip.text(); });
    if (!text) return saved;
    saved.answered = true;
    if (*text) {
        if ((*text)->size() <= max_captured_text_bytes) saved.items.push_back({"text/plain", **text});
        if (code_points(**text) <= max_clipboard_text_chars) saved.text = std::move(**text);
    }
    auto offered = on_main<std::vector<std::string>>(app, read_deadline,
                                                     [](platform::Clipboard& clip) { return clip.formats(); });
    if (!offered) return saved;
    auto others = capture_clipboard_types(*offered, [&app](const std::string& mime) {
        return on_main<std::optional<std::string>>(app, read_deadline,
                                                   [mime](platform::Clipboard& clip) { return clip.data(mime); });
    });
    std::ranges::move(others, std::back_inserter(saved.items));
    return saved;
}

std::vector<ClipboardItem> saved_contents(const SavedClipboard& saved) {
    if (!saved.items.empty()) return saved.items;
    if (saved.text) return {{"text/plain", *saved.text}};
    return {};
}

std::optional<std::uint64_t> clipboard_sequence(const App& app) {
    return on_main<std::uint64_t>(app, read_deadline, [](platform::Clipboard& clip) { return clip.change_count(); });
}

void restore_clipboard(const App& app, const std::optional<std::string>& text) {
    on_main<bool>(app, write_deadline, [text](platform::Clipboard& clip) {
        if (text) {
            (void)clip.write({{"text/plain", *text}});
        } else {
            clip.clear();
        }
        return true;
    });
}

void restore_clipboard_text(const App& app, std::string_view text) { restore_clipboard(app, std::string(text)); }

bool restore_clipboard_if_unchanged(const App& app, const std::vector<ClipboardItem>& contents,
                                    std::uint64_t sequence) {
    auto acted = on_main<bool>(app, write_deadline, [contents, sequence](platform::Clipboard& clip) {
        if (clip.change_count() != sequence) return false;
        if (contents.empty()) {
            clip.clear();
        } else {
            (void)clip.write(contents);
        }
        return true;
    });
    return acted.value_or(false);
}

}  // namespace tavo
