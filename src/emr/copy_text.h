#pragma once
// The texts the review window may copy: the sections that were not verified, kept for a while
// after the report.
#include <chrono>
#include <expected>
#include <optional>
#include <string>

#include "emr/emr_state.h"
#include "shell/app.h"

namespace tavo {

inline constexpr std::chrono::seconds kept_texts_lifetime{600};

// Kept texts expire once more than 600 s have passed since they were stored (600 s exactly
// do not).
bool kept_texts_expired(const KeptTexts& kept, std::chrono::steady_clock::time_point now);

// A copy of the text stored under the key; none without a key or text.
std::optional<std::string> lookup_copy_text(const std::optional<std::string>& key, const KeptTexts& kept);

// Puts the text on the clipboard. Nothing to do without a text (false); the error is the
// clipboard's sentence.
std::expected<bool, std::string> copy_text_command(const App& app, const std::optional<std::string>& text);

}  // namespace tavo
