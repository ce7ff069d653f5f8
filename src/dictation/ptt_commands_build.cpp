/*
 * Builds engine commands as ordered JSON objects, whose members keep the order in which they are
 * assigned. Each builder starts from typed, which puts "type" first, or from with_id, which adds
 * the id right after it, and then appends its own members. Empty optional values are written as
 * null so that the key is still present; carryFrom is the exception and is left out. The builders
 * share no state, check no arguments and send nothing.
 */
#include "dictation/ptt_commands_build.h"

namespace tavo {
namespace {

const char* kind_text(DictationKind kind) { return kind == DictationKind::Radiology ? "radiology" : "clinical"; }

const char* audio_text(VisitAudio audio) {
    switch (audio) {
        case VisitAudio::Virtual: return "virtual";
        case VisitAudio::Phone: return "phone";
        case VisitAudio::InPerson: break;
    }
    // In person is the fallback: the InPerson case breaks to here, and so would a number outside
    // the enum cast to VisitAudio.
    return "inPerson";
}

// Both branches are wrapped in ordered_json because the conditional needs one common type. A value
// of 7 gives the number 7, an empty optional gives null.
template <class T>
nlohmann::ordered_json or_null(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// The inner braces matter: nlohmann reads a list of pairs that start with a string as an object,
// so this is {"type": "stop"} and not an array.
PttCommand typed(const char* type) { return PttCommand{{"type", type}}; }

PttCommand with_id(const char* type, std::uint64_t id) {
    PttCommand command = typed(type);
    command["id"] = id;
    return command;
}

}  // namespace

PttCommand start_command(std::uint64_t id, DictationKind kind, const std::optional<std::string>& template_id,
                         const std::string& language) {
    PttCommand command = with_id("start", id);
    command["kind"] = kind_text(kind);
    command["templateId"] = or_null(template_id);
    command["language"] = language;
    return command;
}

// A null selection marks a plain dictation, a text marks a rewrite. Id 7 without a selection gives
// {"type":"stop","id":7,"selection":null}.
PttCommand stop_command(std::uint64_t id, const std::optional<std::string>& selection) {
    PttCommand command = with_id("stop", id);
    command["selection"] = or_null(selection);
    return command;
}

PttCommand cancel_command(std::uint64_t id) { return with_id("cancel", id); }
PttCommand pause_command(std::uint64_t id) { return with_id("pause", id); }
PttCommand resume_command(std::uint64_t id) { return with_id("resume", id); }

PttCommand set_template_command(const std::string& template_id, std::optional<std::uint64_t> session_id) {
    PttCommand command = typed("setTemplate");
    command["templateId"] = template_id;
    // Set by hand rather than through with_id because the session is optional here: the id comes
    // last and is null when nothing records.
    command["id"] = or_null(session_id);
    return command;
}

PttCommand new_report_command() { return typed("newReport"); }

PttCommand set_kind_command(DictationKind kind, const std::optional<std::string>& template_id) {
    PttCommand command = typed("setKind");
    command["kind"] = kind_text(kind);
    command["templateId"] = or_null(template_id);
    return command;
}

PttCommand open_report_command(const std::string& visit_id, const std::optional<nlohmann::json>& guard) {
    PttCommand command = typed("openReport");
    command["visitId"] = visit_id;
    // The guard arrives as plain json, which sorts its keys, and is converted to ordered_json. Its
    // members therefore stay in sorted order inside the command.
    command["guard"] = guard ? PttCommand(*guard) : PttCommand(nullptr);
    return command;
}

PttCommand set_microphone_command(const std::optional<std::string>& microphone) {
    PttCommand command = typed("setMicrophone");
    command["microphone"] = or_null(microphone);
    return command;
}

PttCommand set_style_command(const std::string& style) {
    PttCommand command = typed("setStyle");
    command["style"] = style;
    return command;
}

PttCommand mic_preview_command(bool on) {
    PttCommand command = typed("micPreview");
    command["on"] = on;
    return command;
}

PttCommand mic_check_command() { return typed("micCheck"); }

PttCommand visit_setup_command() { return typed("visitSetup"); }

PttCommand visit_microphone_command(const std::optional<std::string>& microphone) {
    PttCommand command = typed("visitMicrophone");
    command["microphone"] = or_null(microphone);
    return command;
}

PttCommand visit_note_language_command(std::int64_t note_language) {
    PttCommand command = typed("visitNoteLanguage");
    command["noteLanguage"] = note_language;
    return command;
}

PttCommand visit_start_command(std::uint64_t id, const std::optional<std::string>& microphone, VisitAudio audio,
                               std::optional<std::uint64_t> carry_from) {
    PttCommand command = with_id("visitStart", id);
    command["microphone"] = or_null(microphone);
    command["audio"] = audio_text(audio);
    // True for a virtual visit only. A phone visit sends "audio":"phone" with "system":false, just
    // as an in-person one sends false.
    command["system"] = audio == VisitAudio::Virtual;
    command["echoCancellation"] = false;
    // The key exists only when there is a session to carry from; unlike the microphone, its
    // absence is not written as null.
    if (carry_from) command["carryFrom"] = *carry_from;
    return command;
}

PttCommand visit_pause_command(std::uint64_t id) { return with_id("visitPause", id); }
PttCommand visit_resume_command(std::uint64_t id) { return with_id("visitResume", id); }

PttCommand visit_stop_command(std::uint64_t id, const std::string& template_name, bool consent, VisitAudio audio) {
    PttCommand command = with_id("visitStop", id);
    command["template"] = template_name;
    command["consent"] = consent;
    // A phone visit counts as "Virtual" here, although visit_start_command gives it "system"
    // false. The two tests differ on purpose-built conditions: this one asks for in person, that
    // one for virtual.
    command["examination"] = audio == VisitAudio::InPerson ? "Physical" : "Virtual";
    return command;
}

PttCommand visit_discard_command(std::uint64_t id) { return with_id("visitDiscard", id); }

PttCommand visit_system_audio_command(std::uint64_t id, std::uint32_t rate, const std::string& pcm_base64) {
    PttCommand command = with_id("visitSystemAudio", id);
    command["rate"] = rate;
    command["pcm"] = pcm_base64;
    return command;
}

PttCommand visit_system_audio_end_command(std::uint64_t id) { return with_id("visitSystemAudioEnd", id); }

}  // namespace tavo
