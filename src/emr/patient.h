#pragma once
// The two patient records that Send to EMR and EMR Assist share.
#include <optional>
#include <string>

namespace tavo {

// The patient a note belongs to.
struct Patient {
    std::string name;
    std::optional<std::string> dateOfBirth;
    std::optional<std::string> healthCard;
    bool operator==(const Patient&) const = default;
};

// The patient as the service read it from a screenshot of the chart.
struct ScreenPatient {
    std::optional<std::string> name;
    std::optional<std::string> dateOfBirth;
    std::optional<std::string> healthCard;
    double confidence = 0;  // 0 to 1
    bool operator==(const ScreenPatient&) const = default;
};

}  // namespace tavo
