#pragma once
// The records of a locate answer, the note sections a run sends, and the fill plan's entries.
// The answer is read strictly: any record that does not fit makes the whole answer unusable.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "emr/patient.h"

namespace tavo {

// Screenshot pixels.
struct EmrBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const EmrBox&) const = default;
};

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// One located section.
struct Target {
    std::string key;
    std::string action;  // "paste" or "copy"
    std::optional<std::string> reason;
    std::optional<std::string> fieldLabel;
    std::string kind;  // "multi_line", "single_line" or "not_text"
    std::optional<EmrBox> box;
    std::optional<Point> click;
    bool hasExistingText = false;
    double confidence = 0;
    bool operator==(const Target&) const = default;
};

struct LocateResult {
    std::string decision;  // "proceed", "confirm" or "stop"; anything else proceeds
    std::vector<std::string> stops;
    ScreenPatient patient;
    std::string layout;  // logged only
    std::vector<Target> targets;
    std::uint64_t durationMs = 0;
    bool operator==(const LocateResult&) const = default;
};

// One note section as a run sends it.
struct SendSection {
    std::string key;
    std::string label;
    std::string text;  // without the heading line
    std::string text_with_heading;
    bool operator==(const SendSection&) const = default;
};

// One box of the fill plan and the sections that go into it, in note order.
struct FillTarget {
    std::vector<std::string> keys;
    std::string text;
    std::optional<std::string> fieldLabel;
    EmrBox box;
    Point click;
    bool multiLine = true;
    bool hasExistingText = false;
    bool operator==(const FillTarget&) const = default;
};

// Each reader takes a record as an object (unknown keys ignored, optional fields missing or
// null) or as an array of its field values in order. The error names what did not fit.
std::expected<LocateResult, std::string> read_locate_result(const nlohmann::json& value);
std::expected<Target, std::string> read_target(const nlohmann::json& value);
std::expected<EmrBox, std::string> read_emr_box(const nlohmann::json& value);
std::expected<Point, std::string> read_point(const nlohmann::json& value);
std::expected<ScreenPatient, std::string> read_screen_patient(const nlohmann::json& value);

// The ScreenPatient at `index` of an array (a record in array form), with the same rules;
// `index` moves past it.
std::expected<ScreenPatient, std::string> next_screen_patient(const nlohmann::json& array, std::size_t& index);

}  // namespace tavo
