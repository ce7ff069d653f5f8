#pragma once
// The commands native code sends to the engine's dictation and visit part, one builder per
// command: the only place that spells their types and members. Each gives the object that
// send_ptt_command carries, "type" first.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "settings/settings.h"

namespace tavo {

using PttCommand = nlohmann::ordered_json;

// The visit type as VisitState keeps it: 0 in person, 1 virtual, 2 phone.
enum class VisitAudio : std::uint8_t { InPerson = 0, Virtual = 1, Phone = 2 };

// `language` is a language code or "account".
PttCommand start_command(std::uint64_t id, DictationKind kind, const std::optional<std::string>& template_id,
                         const std::string& language);
PttCommand stop_command(std::uint64_t id, const std::optional<std::string>& selection);
PttCommand cancel_command(std::uint64_t id);
PttCommand pause_command(std::uint64_t id);
PttCommand resume_command(std::uint64_t id);
// `session_id` while a session records, else none.
PttCommand set_template_command(const std::string& template_id, std::optional<std::uint64_t> session_id);
PttCommand new_report_command();
PttCommand set_kind_command(DictationKind kind, const std::optional<std::string>& template_id);
PttCommand open_report_command(const std::string& visit_id, const std::optional<nlohmann::json>& guard);
// None for the default device.
PttCommand set_microphone_command(const std::optional<std::string>& microphone);
// "smart" or "verbatim".
PttCommand set_style_command(const std::string& style);
PttCommand mic_preview_command(bool on);
PttCommand mic_check_command();

PttCommand visit_setup_command();
PttCommand visit_microphone_command(const std::optional<std::string>& microphone);
PttCommand visit_note_language_command(std::int64_t note_language);
// A virtual visit is fed the playback audio; `carry_from` hands a running dictation's audio over.
PttCommand visit_start_command(std::uint64_t id, const std::optional<std::string>& microphone, VisitAudio audio,
                               std::optional<std::uint64_t> carry_from);
PttCommand visit_pause_command(std::uint64_t id);
PttCommand visit_resume_command(std::uint64_t id);
// The examination is "Physical" for an in-person visit and "Virtual" otherwise.
PttCommand visit_stop_command(std::uint64_t id, const std::string& template_name, bool consent, VisitAudio audio);
PttCommand visit_discard_command(std::uint64_t id);
// `pcm_base64`: little-endian signed 16-bit mono samples.
PttCommand visit_system_audio_command(std::uint64_t id, std::uint32_t rate, const std::string& pcm_base64);
PttCommand visit_system_audio_end_command(std::uint64_t id);

}  // namespace tavo
