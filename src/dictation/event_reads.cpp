#include "dictation/event_reads.h"

#include <array>

#include "settings/settings_json.h"

namespace tavo {
namespace {

using nlohmann::json;

// The fields of a record by name, or by position in its array form; `required` fields must be
// there, the rest may be missing from the end of an array or from the object.
template <std::size_t N>
std::optional<std::array<const json*, N>> record_fields(const json& value, const std::array<std::string_view, N>& names,
                                                        std::size_t required) {
    std::array<const json*, N> out{};
    if (value.is_object()) {
        for (std::size_t i = 0; i < N; ++i) {
            auto it = value.find(std::string(names[i]));
            out[i] = it == value.end() ? nullptr : &*it;
        }
    } else if (value.is_array()) {
        if (value.size() < required || value.size() > N) return std::nullopt;
        for (std::size_t i = 0; i < value.size(); ++i) out[i] = &value[i];
    } else {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < required; ++i)
        if (!out[i]) return std::nullopt;
    return out;
}

std::optional<std::string> text_of(const json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

template <class T, class Reader>
std::optional<std::vector<T>> read_list(const json& value, Reader reader) {
    if (!value.is_array()) return std::nullopt;
    std::vector<T> out;
    out.reserve(value.size());
    for (const json& item : value) {
        auto read = reader(item);
        if (!read) return std::nullopt;
        out.push_back(std::move(*read));
    }
    return out;
}

// A record of text fields only.
template <class T, std::size_t N>
std::optional<std::array<std::string, N>> texts(const json& value, const std::array<std::string_view, N>& names) {
    auto fields = record_fields(value, names, N);
    if (!fields) return std::nullopt;
    std::array<std::string, N> out;
    for (std::size_t i = 0; i < N; ++i) {
        auto text = text_of((*fields)[i]);
        if (!text) return std::nullopt;
        out[i] = std::move(*text);
    }
    return out;
}

}  // namespace

std::optional<std::uint64_t> read_unsigned(const json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value.get<std::int64_t>());
    return std::nullopt;
}

std::optional<std::int64_t> read_signed(const json& value) {
    if (value.is_number_unsigned()) {
        const std::uint64_t n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

const json* event_member(const json& event, std::string_view key) {
    if (!event.is_object()) return nullptr;
    auto it = event.find(std::string(key));
    return it == event.end() ? nullptr : &*it;
}

std::optional<std::string> event_text(const json& event, std::string_view key) { return text_of(event_member(event, key)); }

std::optional<bool> event_bool(const json& event, std::string_view key) {
    const json* value = event_member(event, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<double> event_number(const json& event, std::string_view key) {
    const json* value = event_member(event, key);
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<std::uint64_t> event_unsigned(const json& event, std::string_view key) {
    const json* value = event_member(event, key);
    return value ? read_unsigned(*value) : std::nullopt;
}

std::optional<std::int64_t> event_signed(const json& event, std::string_view key) {
    const json* value = event_member(event, key);
    return value ? read_signed(*value) : std::nullopt;
}

std::optional<DictationKind> read_event_kind(const json& value) {
    auto kind = read_dictation_kind(value);
    if (!kind) return std::nullopt;
    return *kind;
}

std::optional<TemplateRef> read_template_ref(const json& value) {
    static constexpr std::array<std::string_view, 3> names{"id", "name", "kind"};
    auto fields = record_fields(value, names, 2);
    if (!fields) return std::nullopt;
    auto id = text_of((*fields)[0]);
    auto name = text_of((*fields)[1]);
    if (!id || !name) return std::nullopt;
    DictationKind kind = DictationKind::Radiology;
    if (const json* k = (*fields)[2]) {
        auto read = read_event_kind(*k);
        if (!read) return std::nullopt;
        kind = *read;
    }
    return TemplateRef{std::move(*id), std::move(*name), kind};
}

std::optional<Microphone> read_microphone(const json& value) {
    auto t = texts<Microphone, 2>(value, {"id", "label"});
    if (!t) return std::nullopt;
    return Microphone{std::move((*t)[0]), std::move((*t)[1])};
}

std::optional<NoteLanguage> read_note_language(const json& value) {
    static constexpr std::array<std::string_view, 2> names{"id", "label"};
    auto fields = record_fields(value, names, 2);
    if (!fields) return std::nullopt;
    auto id = read_signed(*(*fields)[0]);
    auto label = text_of((*fields)[1]);
    if (!id || !label) return std::nullopt;
    return NoteLanguage{*id, std::move(*label)};
}

std::optional<VisitTemplate> read_visit_template(const json& value) {
    auto t = texts<VisitTemplate, 3>(value, {"value", "name", "group"});
    if (!t) return std::nullopt;
    return VisitTemplate{std::move((*t)[0]), std::move((*t)[1]), std::move((*t)[2])};
}

std::optional<DiffPart> read_diff_part(const json& value) {
    auto t = texts<DiffPart, 2>(value, {"text", "kind"});
    if (!t) return std::nullopt;
    return DiffPart{std::move((*t)[0]), std::move((*t)[1])};
}

std::optional<std::vector<TemplateRef>> read_template_refs(const json& value) {
    return read_list<TemplateRef>(value, read_template_ref);
}
std::optional<std::vector<Microphone>> read_microphones(const json& value) {
    return read_list<Microphone>(value, read_microphone);
}
std::optional<std::vector<NoteLanguage>> read_note_languages(const json& value) {
    return read_list<NoteLanguage>(value, read_note_language);
}
std::optional<std::vector<VisitTemplate>> read_visit_templates(const json& value) {
    return read_list<VisitTemplate>(value, read_visit_template);
}
std::optional<std::vector<DiffPart>> read_diff_parts(const json& value) {
    return read_list<DiffPart>(value, read_diff_part);
}

std::optional<std::vector<Microphone>> read_optional_microphones(const json* value) {
    if (!value) return std::nullopt;
    return read_microphones(*value);
}

}  // namespace tavo
