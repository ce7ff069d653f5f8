/*
 * Builds the JSON form of the review view; the pushed event and the answered command share
 * emr_review_json, so both have the same shape. An absent patient or field is written as null and
 * not left out.
 */
#include "emr/review_json.h"

#include "emr/patient_json.h"

namespace tavo {

nlohmann::ordered_json emr_review_json(const EmrReview& view) {
    using Json = nlohmann::ordered_json;
    // An ordered_json object keeps insertion order, so the order of the assignments below is the
    // order of the keys.
    Json out = Json::object();
    out["phase"] = view.phase;
    out["title"] = view.title;
    out["detail"] = view.detail;
    out["screenPatient"] = view.screenPatient ? screen_patient_json(*view.screenPatient) : Json(nullptr);
    out["expectedPatient"] = view.expectedPatient ? expected_patient_field_json(*view.expectedPatient) : Json(nullptr);
    Json rows = Json::array();
    for (const auto& row : view.rows) {
        Json item = Json::object();
        item["key"] = row.key;
        item["heading"] = row.heading;
        item["status"] = row.status;
        item["field"] = row.field ? Json(*row.field) : Json(nullptr);
        item["detail"] = row.detail;
        rows.push_back(std::move(item));
    }
    out["rows"] = std::move(rows);
    out["undoHint"] = view.undoHint;
    out["elapsedMs"] = view.elapsedMs;
    return out;
}

nlohmann::ordered_json get_emr_state_command(const App& app) {
    EmrReview copy = state<EmrState>(app).review.get();
    return emr_review_json(copy);
}

void emit_emr_state(const App& app, const EmrReview& view) {
    // The replace handler writes U+FFFD for invalid UTF-8, where the default handler would throw.
    app.fw().emit_to("emr-review", "emr-state",
                     emr_review_json(view).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace tavo
