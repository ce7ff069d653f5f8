#pragma once
// The program's one persistent record and its nested records. Plain value types:
// copied freely, compared whole by the apply step.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavo {

enum class Environment : std::uint8_t { Staging, Production };
enum class DictationMode : std::uint8_t { Hold, Toggle };
enum class DictationKind : std::uint8_t { Clinical, Radiology };
enum class BarMode : std::uint8_t { Dictation, Visit };

struct Hotkeys {
    std::string open = "Control+Alt+R";
    std::string paste = "Control+Alt+V";
    bool operator==(const Hotkeys&) const = default;
};

// No defaults in the file: every field must be present when read.
struct HudPosition {
    std::string monitor;
    double x = 0;
    double bottom = 0;
    bool operator==(const HudPosition&) const = default;
};

struct DictationSettings {
    std::string hotkey = "RightControl";
    DictationMode mode = DictationMode::Hold;
    std::optional<std::string> lastTemplateId;
    DictationKind kind = DictationKind::Radiology;
    std::optional<std::string> lastClinicalTemplateId;
    std::vector<HudPosition> hudPositions;
    bool onboarded = false;
    std::string hudHotkey = "Control+Alt+H";
    std::string language = "account";
    BarMode bar = BarMode::Dictation;
    std::optional<std::string> visitTemplate;
    bool barMinimized = false;
    bool operator==(const DictationSettings&) const = default;
};

// The identity of an EMR window (flattened into EmrApproval in the file).
struct EmrApp {
    std::string app;
    std::string name;
    std::optional<std::string> host;
    bool browser = false;
    bool operator==(const EmrApp&) const = default;
};

struct EmrApproval {
    std::string account;
    EmrApp application;
    bool operator==(const EmrApproval&) const = default;
};

struct EmrSettings {
    bool enabled = false;
    std::string hotkey = "Control+Alt+E";
    std::string emr = "other";
    std::vector<EmrApproval> approved;
    bool operator==(const EmrSettings&) const = default;
};

struct Settings {
    // Layout version of the file; a file read without it gets 0 so that it can be migrated.
    std::uint32_t version = 1;
    Environment environment = Environment::Production;
    Hotkeys hotkeys;
    bool sectionMode = false;
    bool stripSectionHeadings = true;
    std::uint64_t noteTtlMinutes = 30;
    std::uint64_t restoreDelayMs = 600;
    bool onboarded = false;
    bool trayHintShown = false;
    DictationSettings dictation;
    EmrSettings emr;
    bool operator==(const Settings&) const = default;
};

// Dictation language codes that `DictationSettings::language` may hold besides "account".
inline constexpr std::array<std::string_view, 7> dictation_language_codes = {
    "detect", "eng", "cmn", "por", "spa", "fra", "jap"};

// Display name of a dictation language code, or nothing for a text that is no code.
std::optional<std::string_view> dictation_language_name(std::string_view code);

// EMR product keys that `EmrSettings::emr` holds after normalising, in their display order.
inline constexpr std::array<std::string_view, 5> emr_product_keys = {
    "ps-suite", "accuro", "oscar", "med-access", "other"};

Hotkeys default_hotkeys();
DictationSettings default_dictation_settings();
EmrSettings default_emr_settings();
Settings default_settings();

}  // namespace tavo
