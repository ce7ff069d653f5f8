#pragma once
// The JSON forms of the two patient records, shared by the review view and the Assist view.
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "emr/patient.h"

namespace tavo {

// {name, dateOfBirth, healthCard, confidence}; texts or null, confidence null when not finite.
nlohmann::ordered_json screen_patient_json(const ScreenPatient& patient);
// {name, dateOfBirth, healthCard}; name a text, the others texts or null.
nlohmann::ordered_json expected_patient_field_json(const Patient& patient);

// A Patient from an object (`name` a required string; `dateOfBirth` and `healthCard` strings,
// null or missing; other keys ignored) or from an array of the three in that order. The error
// is the reader's sentence.
std::expected<Patient, std::string> read_patient(const nlohmann::json& value);

}  // namespace tavo
