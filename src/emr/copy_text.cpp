/*
 * Looks up a kept section text by key, tells when the kept texts are too old, and writes a chosen
 * text to the clipboard.
 */
#include "emr/copy_text.h"

#include "emr/clipboard.h"

namespace tavo {

bool kept_texts_expired(const KeptTexts& kept, std::chrono::steady_clock::time_point now) {
    // Without a stored time nothing counts as expired, so the subtraction never reads an empty
    // optional.
    return kept.stored_at && now - *kept.stored_at > kept_texts_lifetime;
}

std::optional<std::string> lookup_copy_text(const std::optional<std::string>& key, const KeptTexts& kept) {
    if (!key) return std::nullopt;
    auto it = kept.texts.find(*key);
    if (it == kept.texts.end()) return std::nullopt;
    return it->second;
}

std::expected<bool, std::string> copy_text_command(const App& app, const std::optional<std::string>& text) {
    if (!text) return false;
    if (auto written = set_clipboard_text(app, *text); !written) return std::unexpected(written.error());
    return true;
}

}  // namespace tavo
