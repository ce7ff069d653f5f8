/*
 * Turns the card's view into JSON and sends it to the card's window as one event. The ordered JSON
 * type keeps keys in the order they are assigned, so the assignments below fix the key order.
 */
#include "assist/assist_view_json.h"

#include "emr/patient_json.h"

namespace tavo {

nlohmann::ordered_json assist_view_json(const AssistView& view) {
    using Json = nlohmann::ordered_json;
    Json out = Json::object();
    out["phase"] = view.phase;
    out["mode"] = view.mode;
    out["flow"] = view.flow;
    out["title"] = view.title;
    out["detail"] = view.detail;
    out["step"] = view.step;
    // Unset optionals are written as null, so the key is present in every message.
    out["total"] = view.total ? Json(*view.total) : Json(nullptr);
    Json flows = Json::array();
    for (const auto& choice : view.flows) {
        Json item = Json::object();
        item["id"] = choice.id;
        item["name"] = choice.name;
        item["fields"] = choice.fields;
        item["placeholders"] = choice.placeholders;
        flows.push_back(std::move(item));
    }
    out["flows"] = std::move(flows);
    out["screenPatient"] = view.screenPatient ? screen_patient_json(*view.screenPatient) : Json(nullptr);
    out["expectedPatient"] = view.expectedPatient ? expected_patient_field_json(*view.expectedPatient) : Json(nullptr);
    return out;
}

void emit_assist_view(const App& app, const AssistView& view) {
    // Compact output, with invalid UTF-8 replaced by U+FFFD. The default handler would throw on
    // such a byte, and the card would miss the update.
    app.fw().emit_to("emr-assist", "assist-state",
                     assist_view_json(view).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace tavo
