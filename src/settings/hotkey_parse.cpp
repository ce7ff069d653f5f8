#include "settings/hotkey_parse.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "settings/settings_unicode.h"

namespace tavo {
namespace {

using platform::ShortcutKey;
namespace mod = platform::shortcut_modifier;

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    std::ranges::transform(out, out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return out;
}

void strip_repeated(std::string_view& s, std::string_view prefix) {
    while (s.starts_with(prefix)) s.remove_prefix(prefix.size());
}

// The parts between "+" signs, trimmed, empty ones skipped.
std::vector<std::string_view> hotkey_parts(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t plus = text.find('+', start);
        if (plus == std::string_view::npos) plus = text.size();
        std::string_view part = trim_white_space(text.substr(start, plus - start));
        if (!part.empty()) parts.push_back(part);
        start = plus + 1;
    }
    return parts;
}

std::optional<std::uint32_t> modifier_bit(std::string_view lower) {
    static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 11> words{{
        {"control", mod::control},
        {"ctrl", mod::control},
        {"commandorcontrol", mod::control},
        {"cmdorctrl", mod::control},
        {"alt", mod::alt},
        {"option", mod::alt},
        {"shift", mod::shift},
        {"super", mod::super},
        {"meta", mod::super},
        {"cmd", mod::super},
        {"command", mod::super},
    }};
    for (const auto& [word, bit] : words)
        if (lower == word) return bit;
    return std::nullopt;
}

constexpr std::uint32_t code(ShortcutKey key) { return static_cast<std::uint32_t>(key); }

std::optional<std::uint32_t> named_key(std::string_view lower) {
    static constexpr std::array<std::pair<std::string_view, ShortcutKey>, 58> names{{
        {"space", ShortcutKey::Space},
        {"enter", ShortcutKey::Enter},
        {"return", ShortcutKey::Enter},
        {"tab", ShortcutKey::Tab},
        {"escape", ShortcutKey::Escape},
        {"esc", ShortcutKey::Escape},
        {"backspace", ShortcutKey::Backspace},
        {"delete", ShortcutKey::Delete},
        {"insert", ShortcutKey::Insert},
        {"home", ShortcutKey::Home},
        {"end", ShortcutKey::End},
        {"pageup", ShortcutKey::PageUp},
        {"pagedown", ShortcutKey::PageDown},
        {"arrowup", ShortcutKey::ArrowUp},
        {"up", ShortcutKey::ArrowUp},
        {"arrowdown", ShortcutKey::ArrowDown},
        {"down", ShortcutKey::ArrowDown},
        {"arrowleft", ShortcutKey::ArrowLeft},
        {"left", ShortcutKey::ArrowLeft},
        {"arrowright", ShortcutKey::ArrowRight},
        {"right", ShortcutKey::ArrowRight},
        {"printscreen", ShortcutKey::PrintScreen},
        {"pause", ShortcutKey::Pause},
        {"minus", ShortcutKey::Minus},
        {"-", ShortcutKey::Minus},
        {"equal", ShortcutKey::Equal},
        {"=", ShortcutKey::Equal},
        {"bracketleft", ShortcutKey::BracketLeft},
        {"[", ShortcutKey::BracketLeft},
        {"bracketright", ShortcutKey::BracketRight},
        {"]", ShortcutKey::BracketRight},
        {"backslash", ShortcutKey::Backslash},
        {"\\", ShortcutKey::Backslash},
        {"semicolon", ShortcutKey::Semicolon},
        {";", ShortcutKey::Semicolon},
        {"quote", ShortcutKey::Quote},
        {"'", ShortcutKey::Quote},
        {"comma", ShortcutKey::Comma},
        {",", ShortcutKey::Comma},
        {"period", ShortcutKey::Period},
        {".", ShortcutKey::Period},
        {"slash", ShortcutKey::Slash},
        {"/", ShortcutKey::Slash},
        {"backquote", ShortcutKey::Backquote},
        {"`", ShortcutKey::Backquote},
        {"numpadadd", ShortcutKey::NumpadAdd},
        {"numpadsubtract", ShortcutKey::NumpadSubtract},
        {"numpadmultiply", ShortcutKey::NumpadMultiply},
        {"numpaddivide", ShortcutKey::NumpadDivide},
        {"numpaddecimal", ShortcutKey::NumpadDecimal},
        {"numpadenter", ShortcutKey::NumpadEnter},
        {"audiovolumemute", ShortcutKey::AudioVolumeMute},
        {"audiovolumedown", ShortcutKey::AudioVolumeDown},
        {"audiovolumeup", ShortcutKey::AudioVolumeUp},
        {"mediaplaypause", ShortcutKey::MediaPlayPause},
        {"mediastop", ShortcutKey::MediaStop},
        {"mediatracknext", ShortcutKey::MediaTrackNext},
        {"mediatrackprevious", ShortcutKey::MediaTrackPrevious},
    }};
    for (const auto& [name, key] : names)
        if (lower == name) return code(key);

    // Numbered keys: F1 to F24 and Numpad0 to Numpad9.
    auto number_after = [&](std::string_view prefix) -> std::optional<unsigned> {
        if (!lower.starts_with(prefix)) return std::nullopt;
        std::string_view digits = lower.substr(prefix.size());
        if (digits.empty() || digits.size() > 2 || digits.front() == '0') return std::nullopt;
        unsigned n = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + unsigned(c - '0');
        }
        return n;
    };
    if (auto n = number_after("f"); n && *n >= 1 && *n <= 24) return code(ShortcutKey::F1) + *n - 1;
    if (lower.size() == 7 && lower.starts_with("numpad") && lower[6] >= '0' && lower[6] <= '9')
        return code(ShortcutKey::Numpad0) + unsigned(lower[6] - '0');

    // A letter or a digit, also written with leading "key" or "digit" prefixes.
    std::string_view rest = lower;
    strip_repeated(rest, "key");
    strip_repeated(rest, "digit");
    if (rest.size() == 1) {
        char c = rest.front();
        if (c >= 'a' && c <= 'z') return std::uint32_t(c - 'a' + 'A');
        if (c >= '0' && c <= '9') return std::uint32_t(c);
    }
    return std::nullopt;
}

}  // namespace

std::expected<platform::KeyCombination, std::string> parse_hotkey(std::string_view text) {
    std::vector<std::string_view> parts = hotkey_parts(text);
    if (parts.empty()) return std::unexpected("the hotkey is empty");
    platform::KeyCombination keys;
    std::optional<std::string_view> key_part;
    for (std::string_view part : parts) {
        const std::string lower = ascii_lower(part);
        if (auto bit = modifier_bit(lower)) {
            keys.modifiers |= *bit;
            continue;
        }
        auto key = named_key(lower);
        if (!key) return std::unexpected(fmt::format("unknown key \"{}\"", part));
        if (key_part) return std::unexpected(fmt::format("more than one key: \"{}\" and \"{}\"", *key_part, part));
        key_part = part;
        keys.key = *key;
    }
    if (!key_part) return std::unexpected("no key besides the modifiers");
    return keys;
}

std::string hotkey_token(std::string_view part) {
    if (part == "alt" || part == "option") return "alt";
    if (part == "ctrl" || part == "control") return "control";
    if (part == "super" || part == "meta" || part == "cmd" || part == "command") return "super";
    strip_repeated(part, "key");
    strip_repeated(part, "digit");
    return std::string(part);
}

std::vector<std::string> hotkey_tokens(std::string_view text) {
    std::vector<std::string> tokens;
    for (std::string_view part : hotkey_parts(text)) tokens.push_back(hotkey_token(ascii_lower(part)));
    std::ranges::sort(tokens);
    return tokens;
}

std::optional<std::string> box_hotkey_conflict(const Settings& settings) {
    const std::vector<std::string> box = hotkey_tokens(settings.dictation.hudHotkey);
    if (box.empty()) return std::nullopt;
    std::vector<std::pair<std::string_view, const std::string*>> candidates{
        {"Open TAVO", &settings.hotkeys.open},
        {"Paste latest note", &settings.hotkeys.paste},
        {"Dictation", &settings.dictation.hotkey},
    };
    if (settings.emr.enabled) candidates.emplace_back("Send to EMR", &settings.emr.hotkey);
    for (const auto& [label, text] : candidates) {
        if (hotkey_tokens(*text) == box)
            return fmt::format("The dictation box key is already used for {}. Pick another one.", label);
    }
    return std::nullopt;
}

}  // namespace tavo
