#pragma once
// Readers of what the engine's events carry. A field of the wrong JSON type counts as absent;
// a record reads from its object form (unknown keys ignored) or from an array of its fields in
// order; a list reads whole or not at all.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "dictation/ptt_state.h"

namespace tavo {

// A non-negative JSON integer that fits 64 bits; negative, fractional, text and larger
// numbers give none.
std::optional<std::uint64_t> read_unsigned(const nlohmann::json& value);
// A JSON integer that fits signed 64 bits.
std::optional<std::int64_t> read_signed(const nlohmann::json& value);

// Members of an object event; none when `event` is not an object, the member is missing or
// of another type.
const nlohmann::json* event_member(const nlohmann::json& event, std::string_view key);
std::optional<std::string> event_text(const nlohmann::json& event, std::string_view key);
std::optional<bool> event_bool(const nlohmann::json& event, std::string_view key);
std::optional<double> event_number(const nlohmann::json& event, std::string_view key);
std::optional<std::uint64_t> event_unsigned(const nlohmann::json& event, std::string_view key);
std::optional<std::int64_t> event_signed(const nlohmann::json& event, std::string_view key);

// "clinical" or "radiology" exactly, or the one-key object form of the same names.
std::optional<DictationKind> read_event_kind(const nlohmann::json& value);

// `kind` absent means radiology.
std::optional<TemplateRef> read_template_ref(const nlohmann::json& value);
std::optional<Microphone> read_microphone(const nlohmann::json& value);
std::optional<NoteLanguage> read_note_language(const nlohmann::json& value);
std::optional<VisitTemplate> read_visit_template(const nlohmann::json& value);
std::optional<DiffPart> read_diff_part(const nlohmann::json& value);

// None when the value is not a list or any item does not read.
std::optional<std::vector<TemplateRef>> read_template_refs(const nlohmann::json& value);
std::optional<std::vector<Microphone>> read_microphones(const nlohmann::json& value);
std::optional<std::vector<NoteLanguage>> read_note_languages(const nlohmann::json& value);
std::optional<std::vector<VisitTemplate>> read_visit_templates(const nlohmann::json& value);
std::optional<std::vector<DiffPart>> read_diff_parts(const nlohmann::json& value);

// A microphone list from an event member: an absent value or a malformed list gives none.
std::optional<std::vector<Microphone>> read_optional_microphones(const nlohmann::json* value);

}  // namespace tavo
