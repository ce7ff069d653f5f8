/*
 * Checks what arrives for a flow and stores it in AssistState under the flow's id. Reading and
 * filtering touch no shared state; the two insert functions each take the lock of their own map,
 * so values and context are not replaced in one step.
 */
#include "assist/assist_values.h"

#include <algorithm>

#include "assist/placeholder.h"
#include "emr/patient_json.h"
#include "pages/json_reader_text.h"
#include "settings/settings_unicode.h"

namespace tavo {
namespace {

// Counts the bytes that do not continue a UTF-8 sequence, so "é", two bytes long, counts as one
// character.
std::size_t scalar_count(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::expected<AssistContext, std::string> context_from(const nlohmann::json& visit, const nlohmann::json& patient) {
    AssistContext context;
    if (!visit.is_null()) {
        if (!visit.is_string()) return std::unexpected(invalid_type_text(visit, "a string"));
        context.visitId = visit.get_ref<const std::string&>();
    }
    if (!patient.is_null()) {
        auto read = read_patient(patient);
        if (!read) return std::unexpected(read.error());
        context.patient = std::move(*read);
    }
    return context;
}

}  // namespace

std::expected<AssistContext, std::string> read_assist_context(const nlohmann::json& value) {
    // Stands in for a missing key, so missing and null take the same path.
    static const nlohmann::json null_value;
    if (value.is_object()) {
        auto visit = value.find("visitId");
        auto patient = value.find("patient");
        return context_from(visit != value.end() ? *visit : null_value, patient != value.end() ? *patient : null_value);
    }
    if (value.is_array()) {
        if (value.size() != 2)
            return std::unexpected(invalid_length_text(value.size(), "struct AssistContext with 2 elements"));
        return context_from(value[0], value[1]);
    }
    return std::unexpected(invalid_type_text(value, "struct AssistContext"));
}

FlowValues filter_assist_values(const std::vector<std::pair<std::string, std::string>>& values,
                                const std::optional<std::vector<std::string>>& allowed) {
    FlowValues kept;
    for (const auto& [name, text] : values) {
        std::string key = normalize_placeholder(name);
        // `allowed` is compared with the normalised name, so its entries must be normalised too.
        // An empty list refuses every name, while no list at all leaves just the length limit.
        bool name_ok = allowed ? std::find(allowed->begin(), allowed->end(), key) != allowed->end()
                               : key.size() <= assist_name_max_bytes;
        if (!name_ok) continue;
        // A rejected text is skipped before the assignment below, so a blank later duplicate does
        // not erase an earlier good value.
        if (is_blank(text) || scalar_count(text) > assist_value_max_chars) continue;
        kept[key] = text;
    }
    return kept;
}

void insert_assist_values(const App& app, const std::string& flow_id, FlowValues values) {
    auto map = state<AssistState>(app).flow_values.lock();
    (*map)[flow_id] = std::move(values);
}

void insert_assist_context(const App& app, const std::string& flow_id, const std::optional<AssistContext>& context) {
    // No context is stored as an empty one instead of being skipped; otherwise the patient and
    // visit of an earlier hand-over would stay with the flow.
    auto map = state<AssistState>(app).flow_contexts.lock();
    (*map)[flow_id] = context.value_or(AssistContext{});
}

}  // namespace tavo
