#pragma once
// The JSON form of the settings: the readers that every reader of a settings value uses
// (from a parsed value, and straight from text, where a repeated key of a record is an
// error) and the writer of the file's text.
//
// Reading is lenient in one way only: missing keys take the defaults (`version` 0),
// unknown keys are skipped, a record may be an array in field order. Wrong JSON types,
// out-of-range integers and repeated keys are errors; nothing is normalised. Errors are
// the texts shown to pages and used by the start-up repair.
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "settings/settings.h"

namespace tavo {

template <class T>
using ReadResult = std::expected<T, std::string>;

// Readers from a parsed JSON value (each key is held once; the last one in a text wins).
ReadResult<Settings> read_settings(const nlohmann::json& value);
ReadResult<Hotkeys> read_hotkeys(const nlohmann::json& value);
ReadResult<DictationSettings> read_dictation_settings(const nlohmann::json& value);
ReadResult<HudPosition> read_hud_position(const nlohmann::json& value);
ReadResult<EmrSettings> read_emr_settings(const nlohmann::json& value);
ReadResult<EmrApproval> read_emr_approval(const nlohmann::json& value);
ReadResult<Environment> read_environment(const nlohmann::json& value);
ReadResult<DictationMode> read_dictation_mode(const nlohmann::json& value);
ReadResult<DictationKind> read_dictation_kind(const nlohmann::json& value);
ReadResult<BarMode> read_bar_mode(const nlohmann::json& value);

// Readers straight from JSON text: one value followed by nothing but JSON white space; no
// comments; a key of a record that stands twice in one object fails the read.
ReadResult<Settings> read_settings_text(std::string_view text);
ReadResult<Hotkeys> read_hotkeys_text(std::string_view text);
ReadResult<DictationSettings> read_dictation_settings_text(std::string_view text);
ReadResult<HudPosition> read_hud_position_text(std::string_view text);
ReadResult<EmrSettings> read_emr_settings_text(std::string_view text);
ReadResult<EmrApproval> read_emr_approval_text(std::string_view text);
ReadResult<Environment> read_environment_text(std::string_view text);
ReadResult<DictationMode> read_dictation_mode_text(std::string_view text);
ReadResult<DictationKind> read_dictation_kind_text(std::string_view text);
ReadResult<BarMode> read_bar_mode_text(std::string_view text);

// Any JSON value from text (one value followed by nothing but JSON white space; no
// comments); an object that holds a key twice keeps the last value. Numbers beyond the
// range of a double fail.
ReadResult<nlohmann::json> parse_settings_json(std::string_view text);

// Any JSON value from text with every occurrence of a repeated key kept in its object, so that
// a reader can refuse a repeated member (same rules as the readers from text above).
ReadResult<nlohmann::ordered_json> parse_json_keeping_repeats(std::string_view text);

// Enumeration texts as stored ("production", "hold", ...).
std::string_view environment_text(Environment value);
std::string_view dictation_mode_text(DictationMode value);
std::string_view dictation_kind_text(DictationKind value);
std::string_view bar_mode_text(BarMode value);

// The record as a JSON value with the file's key order (every key present; an optional text
// that holds nothing is null; a floating value that is not finite is null).
nlohmann::ordered_json settings_to_json(const Settings& settings);

// The file's text: two-space indentation, one member per line, floats in their shortest
// form with ".0" kept on whole numbers, no newline after the closing brace.
std::string settings_json_text(const Settings& settings);

// A double as the file writes it (120.0, 0.001234, 1e20), or "null" when not finite.
std::string format_settings_float(double value);

}  // namespace tavo
