/*
 * Writes the two patient records as JSON and reads a Patient back. Writing uses ordered_json, so
 * the keys keep the order in which they are set. Reading first points at the three values, from an
 * object or an array, and then checks their types in one common path.
 */
#include "emr/patient_json.h"

#include <cmath>

#include "pages/json_reader_text.h"

namespace tavo {
namespace {

using Json = nlohmann::ordered_json;

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// None stands both for null and for a failure, so the caller must look at `error`, which is left
// untouched on success.
std::optional<std::string> read_optional_text(const nlohmann::json& value, std::string& error) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) {
        error = invalid_type_text(value, "a string");
        return std::nullopt;
    }
    return value.get_ref<const std::string&>();
}

}  // namespace

Json screen_patient_json(const ScreenPatient& patient) {
    Json out = Json::object();
    out["name"] = optional_text(patient.name);
    out["dateOfBirth"] = optional_text(patient.dateOfBirth);
    out["healthCard"] = optional_text(patient.healthCard);
    // JSON has no form for NaN or infinity.
    out["confidence"] = std::isfinite(patient.confidence) ? Json(patient.confidence) : Json(nullptr);
    return out;
}

Json expected_patient_field_json(const Patient& patient) {
    Json out = Json::object();
    out["name"] = patient.name;
    out["dateOfBirth"] = optional_text(patient.dateOfBirth);
    out["healthCard"] = optional_text(patient.healthCard);
    return out;
}

std::expected<Patient, std::string> read_patient(const nlohmann::json& value) {
    // Stands in for a missing optional key, so missing and null take the same path below.
    static const nlohmann::json null_value;
    const nlohmann::json* name = nullptr;
    const nlohmann::json* birth = &null_value;
    const nlohmann::json* card = &null_value;
    if (value.is_object()) {
        if (auto it = value.find("name"); it != value.end()) name = &*it;
        if (auto it = value.find("dateOfBirth"); it != value.end()) birth = &*it;
        if (auto it = value.find("healthCard"); it != value.end()) card = &*it;
        // Only a missing name ends here; a name that is null gets the type error further down.
        if (!name) return std::unexpected(std::string("missing field `name`"));
    } else if (value.is_array()) {
        // The size is checked before indexing, since a const array must not be indexed past its
        // end.
        if (value.size() != 3) return std::unexpected(invalid_length_text(value.size(), "struct Patient with 3 elements"));
        name = &value[0];
        birth = &value[1];
        card = &value[2];
    } else {
        return std::unexpected(invalid_type_text(value, "struct Patient"));
    }
    if (!name->is_string()) return std::unexpected(invalid_type_text(*name, "a string"));
    Patient patient;
    patient.name = name->get_ref<const std::string&>();
    std::string error;
    patient.dateOfBirth = read_optional_text(*birth, error);
    // Checked after each field, so the first bad one in the order name, dateOfBirth, healthCard
    // gives the error.
    if (!error.empty()) return std::unexpected(error);
    patient.healthCard = read_optional_text(*card, error);
    if (!error.empty()) return std::unexpected(error);
    return patient;
}

}  // namespace tavo
