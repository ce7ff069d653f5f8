#include "emr/locate_records.h"

#include <array>
#include <span>
#include <string_view>

namespace tavo {
namespace {

using nlohmann::json;

template <class T>
using Read = std::expected<T, std::string>;

// One record's fields, by position, from its object or array form.
class Fields {
public:
    // `optional_tail` fields at the end may be left off the array form.
    static Read<Fields> open(const json& value, std::span<const std::string_view> names, std::string_view record,
                             std::size_t optional_tail = 0) {
        if (value.is_object()) return Fields(value, names, false);
        if (value.is_array()) {
            if (value.size() > names.size() || value.size() + optional_tail < names.size())
                return std::unexpected(std::string(record) + ": " + std::to_string(value.size()) + " values");
            return Fields(value, names, true);
        }
        return std::unexpected(std::string(record) + ": neither an object nor an array");
    }

    // Null for a field that is missing.
    const json* get(std::size_t i) const {
        if (array_) return i < value_.size() ? &value_[i] : nullptr;
        auto it = value_.find(names_[i]);
        return it == value_.end() ? nullptr : &*it;
    }
    // Missing or null.
    bool absent(std::size_t i) const {
        const json* v = get(i);
        return !v || v->is_null();
    }
    std::string bad(std::size_t i, std::string_view what) const {
        return "`" + std::string(names_[i]) + "` " + std::string(what);
    }

    Read<std::string> text(std::size_t i) const {
        const json* v = get(i);
        if (!v || !v->is_string()) return std::unexpected(bad(i, "is not text"));
        return v->get<std::string>();
    }
    Read<std::optional<std::string>> optional_text(std::size_t i) const {
        if (absent(i)) return std::optional<std::string>{};
        const json* v = get(i);
        if (!v->is_string()) return std::unexpected(bad(i, "is not text"));
        return std::optional<std::string>(v->get<std::string>());
    }
    Read<double> number(std::size_t i) const {
        const json* v = get(i);
        if (!v || !v->is_number()) return std::unexpected(bad(i, "is not a number"));
        return v->get<double>();
    }
    Read<bool> boolean(std::size_t i) const {
        const json* v = get(i);
        if (!v || !v->is_boolean()) return std::unexpected(bad(i, "is not a boolean"));
        return v->get<bool>();
    }
    const json* list(std::size_t i) const {
        const json* v = get(i);
        return v && v->is_array() ? v : nullptr;
    }

private:
    Fields(const json& value, std::span<const std::string_view> names, bool array)
        : value_(value), names_(names), array_(array) {}
    const json& value_;
    std::span<const std::string_view> names_;
    bool array_;
};

#define TAVO_TRY(var, expr)                                    \
    auto var##_read = (expr);                                  \
    if (!var##_read) return std::unexpected(var##_read.error()); \
    auto var = std::move(*var##_read)

template <class T, class F>
Read<std::optional<T>> optional_record(const Fields& f, std::size_t i, F read) {
    if (f.absent(i)) return std::optional<T>{};
    auto r = read(*f.get(i));
    if (!r) return std::unexpected(f.bad(i, r.error()));
    return std::optional<T>(std::move(*r));
}

}  // namespace

Read<EmrBox> read_emr_box(const json& value) {
    static constexpr std::array<std::string_view, 4> names{"x", "y", "width", "height"};
    TAVO_TRY(f, Fields::open(value, names, "EmrBox"));
    TAVO_TRY(x, f.number(0));
    TAVO_TRY(y, f.number(1));
    TAVO_TRY(width, f.number(2));
    TAVO_TRY(height, f.number(3));
    return EmrBox{x, y, width, height};
}

Read<Point> read_point(const json& value) {
    static constexpr std::array<std::string_view, 2> names{"x", "y"};
    TAVO_TRY(f, Fields::open(value, names, "Point"));
    TAVO_TRY(x, f.number(0));
    TAVO_TRY(y, f.number(1));
    return Point{x, y};
}

Read<ScreenPatient> read_screen_patient(const json& value) {
    static constexpr std::array<std::string_view, 4> names{"name", "dateOfBirth", "healthCard", "confidence"};
    TAVO_TRY(f, Fields::open(value, names, "ScreenPatient"));
    TAVO_TRY(name, f.optional_text(0));
    TAVO_TRY(birth, f.optional_text(1));
    TAVO_TRY(card, f.optional_text(2));
    TAVO_TRY(confidence, f.number(3));
    return ScreenPatient{std::move(name), std::move(birth), std::move(card), confidence};
}

Read<ScreenPatient> next_screen_patient(const json& array, std::size_t& index) {
    if (!array.is_array() || index >= array.size()) return std::unexpected(std::string("no ScreenPatient left"));
    auto patient = read_screen_patient(array[index]);
    if (patient) ++index;
    return patient;
}

Read<Target> read_target(const json& value) {
    static constexpr std::array<std::string_view, 9> names{
        "key", "action", "reason", "fieldLabel", "kind", "box", "click", "hasExistingText", "confidence"};
    TAVO_TRY(f, Fields::open(value, names, "Target"));
    TAVO_TRY(key, f.text(0));
    TAVO_TRY(action, f.text(1));
    TAVO_TRY(reason, f.optional_text(2));
    TAVO_TRY(label, f.optional_text(3));
    TAVO_TRY(kind, f.text(4));
    TAVO_TRY(box, optional_record<EmrBox>(f, 5, read_emr_box));
    TAVO_TRY(click, optional_record<Point>(f, 6, read_point));
    TAVO_TRY(existing, f.boolean(7));
    TAVO_TRY(confidence, f.number(8));
    return Target{std::move(key), std::move(action), std::move(reason), std::move(label), std::move(kind),
                  box, click, existing, confidence};
}

Read<LocateResult> read_locate_result(const json& value) {
    static constexpr std::array<std::string_view, 6> names{"decision", "stops",   "patient",
                                                           "layout",   "targets", "durationMs"};
    TAVO_TRY(f, Fields::open(value, names, "LocateResult", 1));
    LocateResult out;
    TAVO_TRY(decision, f.text(0));
    out.decision = std::move(decision);

    const json* stops = f.list(1);
    if (!stops) return std::unexpected(f.bad(1, "is not a list"));
    for (const json& stop : *stops) {
        if (!stop.is_string()) return std::unexpected(f.bad(1, "holds a value that is not text"));
        out.stops.push_back(stop.get<std::string>());
    }

    if (!f.get(2)) return std::unexpected(f.bad(2, "is missing"));
    auto patient = read_screen_patient(*f.get(2));
    if (!patient) return std::unexpected(f.bad(2, patient.error()));
    out.patient = std::move(*patient);

    TAVO_TRY(layout, f.text(3));
    out.layout = std::move(layout);

    const json* targets = f.list(4);
    if (!targets) return std::unexpected(f.bad(4, "is not a list"));
    for (const json& item : *targets) {
        auto target = read_target(item);
        if (!target) return std::unexpected(f.bad(4, target.error()));
        out.targets.push_back(std::move(*target));
    }

    if (!f.absent(5)) {
        const json* duration = f.get(5);
        if (duration->is_number_unsigned())
            out.durationMs = duration->get<std::uint64_t>();
        else
            return std::unexpected(f.bad(5, "is not a non-negative integer"));
    }
    return out;
}

#undef TAVO_TRY

}  // namespace tavo
