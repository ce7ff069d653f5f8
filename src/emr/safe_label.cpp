/*
 * Reduces a section key or label to one of a fixed set of words, or to "other", so the input's own
 * wording is not passed on. safe_label brings the input to lower case with blanks for dashes and
 * underscores, and known compares that form with the entries.
 */
#include "emr/safe_label.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "emr/sections.h"

namespace tavo {
namespace {

// Labels that may reach the log as they are; "-" in an entry reads as a blank.
constexpr std::array<std::string_view, 40> known_labels{
    "subjective", "objective", "assessment", "plan", "assessment and plan", "assessment & plan", "a/p",
    "soap note", "note", "progress note", "chief complaint", "cc", "reason for visit",
    "history of present illness", "hpi", "history", "past medical history", "pmh", "medications", "allergies",
    "social history", "family history", "review of systems", "ros", "physical exam", "physical examination",
    "exam", "examination", "vitals", "impression", "diagnosis", "diagnoses", "investigations", "results",
    "follow up", "follow-up", "instructions", "patient instructions", "s", "o"};

// The root locale makes the result independent of the system's language; under Turkish rules
// "HISTORY" would get a dotless i and match nothing.
std::string lower(std::string_view s) {
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string blanks_for_dashes(std::string_view s) {
    std::string out(s);
    std::ranges::replace(out, '-', ' ');
    return out;
}

std::optional<std::string> known(std::string_view candidate) {
    if (candidate == "a" || candidate == "p") return std::string(candidate);
    for (auto entry : known_labels) {
        // The entry gets the same dash treatment as the input, which no longer holds any dashes.
        if (blanks_for_dashes(entry) != candidate) continue;
        std::string out(entry);
        std::ranges::replace(out, ' ', '-');
        return out;
    }
    return std::nullopt;
}

}  // namespace

std::string safe_label(std::string_view text) {
    std::string_view s = trim_note_space(text);
    while (s.ends_with(':')) s.remove_suffix(1);
    // Trimmed a second time because removing the colon can expose a blank, as in "Plan :".
    std::string key = lower(trim_note_space(s));
    std::ranges::replace(key, '_', ' ');
    std::ranges::replace(key, '-', ' ');
    if (auto found = known(key)) return *found;
    constexpr std::string_view note_ending = " note";
    // Tried only after the full key has failed: "Progress Note" gives "progress-note" at once,
    // while "Subjective Note" gives "subjective" here.
    if (key.ends_with(note_ending)) {
        if (auto found = known(std::string_view(key).substr(0, key.size() - note_ending.size()))) return *found;
    }
    return "other";
}

}  // namespace tavo
