/*
 * Converts the settings records to and from JSON and words the errors met on the way. Text goes
 * through TreeBuilder into a tree, and the readers walk that tree, filling a record that starts
 * from defaults or whose fields are required. Tables of Field entries drive most records, and both
 * tree types share the same reader templates. Errors travel back as strings, and the first one
 * ends the read. For writing, settings_to_json builds an ordered tree and append_pretty lays it
 * out as text.
 */
#include "settings/settings_json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include <fmt/format.h>

namespace tavo {
namespace {

using Json = nlohmann::json;
// Parsed straight from text: an ordered object that keeps every occurrence of a repeated
// key, so that the readers can refuse a repeated key of a record.
using TextJson = nlohmann::ordered_json;
using Error = std::optional<std::string>;

// In these four arrays a name's index is the numeric value of its enumerator: read_enum casts the
// index to the enumeration, and the *_text functions index with the value. The order must
// therefore follow the enumerations, or files would be read and written with the wrong meaning.
constexpr std::array<std::string_view, 2> environment_names{"staging", "production"};
constexpr std::array<std::string_view, 2> dictation_mode_names{"hold", "toggle"};
constexpr std::array<std::string_view, 2> dictation_kind_names{"clinical", "radiology"};
constexpr std::array<std::string_view, 2> bar_mode_names{"dictation", "visit"};

// Dumping the string as JSON adds the quotes and escapes. The replace handler puts U+FFFD in place
// of ill-formed UTF-8; the default handler would throw while an error text is being built.
std::string quoted(const std::string& s) {
    return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The kind of value found, as the error texts name it.
template <class J>
std::string unexpected(const J& v) {
    using nlohmann::detail::value_t;
    switch (v.type()) {
        case value_t::null: return "null";
        case value_t::boolean: return fmt::format("boolean `{}`", v.template get<bool>());
        case value_t::number_integer: return fmt::format("integer `{}`", v.template get<std::int64_t>());
        case value_t::number_unsigned: return fmt::format("integer `{}`", v.template get<std::uint64_t>());
        case value_t::number_float:
            // Uses the same layout as the written file, so a float of three is reported as `3.0`
            // and cannot be mistaken for an integer.
            return fmt::format("floating point `{}`", format_settings_float(v.template get<double>()));
        case value_t::string: return fmt::format("string {}", quoted(v.template get_ref<const std::string&>()));
        case value_t::object: return "map";
        case value_t::array: return "sequence";
        case value_t::binary: return "byte array";
        case value_t::discarded: break;
    }
    return "null";
}

// Reading the number 5 where text is wanted gives "invalid type: integer `5`, expected a string".
template <class J>
std::string invalid_type(const J& v, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", unexpected(v), expected);
}

std::string invalid_length(std::size_t len, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", len, expected);
}

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }
std::string duplicate_field(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

// ---- field types

template <class J>
Error read_field(const J& v, std::string& out) {
    if (!v.is_string()) return invalid_type(v, "a string");
    out = v.template get_ref<const std::string&>();
    return std::nullopt;
}

// An explicit null empties the field, even if its default holds text. A missing key is different:
// this function is then not called and the default stays.
template <class J>
Error read_field(const J& v, std::optional<std::string>& out) {
    if (v.is_null()) {
        out.reset();
        return std::nullopt;
    }
    if (!v.is_string()) return invalid_type(v, "a string");
    out = v.template get_ref<const std::string&>();
    return std::nullopt;
}

template <class J>
Error read_field(const J& v, bool& out) {
    if (!v.is_boolean()) return invalid_type(v, "a boolean");
    out = v.template get<bool>();
    return std::nullopt;
}

// Both integer kinds are needed: the parser stores non-negative numbers as unsigned, while a tree
// built in code from a signed int holds a signed number even when it is positive. The unsigned
// test comes first because is_number_integer is true for both kinds, and a u64 above the signed
// maximum would turn negative in the second branch. A float such as 1.0 is refused as a wrong
// type.
template <class J, class U>
Error read_unsigned(const J& v, U& out, std::string_view name) {
    if (v.is_number_unsigned()) {
        auto n = v.template get<std::uint64_t>();
        // For a u32, 4294967295 still fits, while 4294967296 gives "invalid value: integer
        // `4294967296`, expected u32". For a u64 this test cannot fail.
        if (n > std::numeric_limits<U>::max()) return fmt::format("invalid value: integer `{}`, expected {}", n, name);
        out = static_cast<U>(n);
        return std::nullopt;
    }
    if (v.is_number_integer()) {
        auto n = v.template get<std::int64_t>();
        if (n < 0 || static_cast<std::uint64_t>(n) > std::numeric_limits<U>::max())
            return fmt::format("invalid value: integer `{}`, expected {}", n, name);
        out = static_cast<U>(n);
        return std::nullopt;
    }
    return invalid_type(v, name);
}

template <class J>
Error read_field(const J& v, std::uint32_t& out) { return read_unsigned(v, out, "u32"); }

template <class J>
Error read_field(const J& v, std::uint64_t& out) { return read_unsigned(v, out, "u64"); }

// Integers are taken as well, so `3` in the file reads as 3.0. Text holding a number is not
// converted.
template <class J>
Error read_field(const J& v, double& out) {
    if (!v.is_number()) return invalid_type(v, "f64");
    out = v.template get<double>();
    return std::nullopt;
}

// Words the list of allowed names for an unknown variant: two names give "`hold` or `toggle`",
// while three or more give "one of `a`, `b`, `c`".
std::string expected_variants(std::span<const std::string_view> names) {
    switch (names.size()) {
        case 0: return "there are no variants";
        case 1: return fmt::format("`{}`", names[0]);
        case 2: return fmt::format("`{}` or `{}`", names[0], names[1]);
        default: {
            std::string out = "one of ";
            for (std::size_t i = 0; i < names.size(); ++i) out += fmt::format("{}`{}`", i ? ", " : "", names[i]);
            return out;
        }
    }
}

// An enumeration: its text, or an object with exactly one member named by the text whose
// value is null.
template <class E, class J>
ReadResult<E> read_enum(const J& v, std::span<const std::string_view> names) {
    // The comparison is exact, including case, so "Hold" is an unknown variant where "hold" is the
    // first name and gives value 0.
    auto by_name = [&](const std::string& text) -> ReadResult<E> {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == text) return static_cast<E>(i);
        return std::unexpected(fmt::format("unknown variant `{}`, expected {}", text, expected_variants(names)));
    };
    if (v.is_string()) return by_name(v.template get_ref<const std::string&>());
    if (v.is_object()) {
        // In a tree that keeps repeats, the same name given twice counts as two members and is
        // refused here. Both an empty object and one with several members get this error.
        if (v.size() != 1) return std::unexpected(std::string("invalid value: map, expected map with a single key"));
        auto it = v.begin();
        auto e = by_name(it.key());
        if (!e) return e;
        // The name is checked before its value, so {"other": 1} reports the unknown variant, while
        // {"hold": 1} reports that a unit was expected.
        if (!it.value().is_null()) return std::unexpected(invalid_type(it.value(), "unit"));
        return e;
    }
    return std::unexpected(invalid_type(v, "string or map"));
}

template <class J>
Error read_field(const J& v, Environment& out) {
    auto r = read_enum<Environment>(v, environment_names);
    if (!r) return r.error();
    out = *r;
    return std::nullopt;
}

template <class J>
Error read_field(const J& v, DictationMode& out) {
    auto r = read_enum<DictationMode>(v, dictation_mode_names);
    if (!r) return r.error();
    out = *r;
    return std::nullopt;
}

template <class J>
Error read_field(const J& v, DictationKind& out) {
    auto r = read_enum<DictationKind>(v, dictation_kind_names);
    if (!r) return r.error();
    out = *r;
    return std::nullopt;
}

template <class J>
Error read_field(const J& v, BarMode& out) {
    auto r = read_enum<BarMode>(v, bar_mode_names);
    if (!r) return r.error();
    out = *r;
    return std::nullopt;
}

// ---- records

template <class J, class Rec>
struct Field {
    // Ties a JSON key to the function that reads its value into the record. `read` is a plain
    // function pointer, so the lambdas in the tables must not capture anything.
    std::string_view key;
    Error (*read)(const J&, Rec&);
};

// A record from an object (keys matched exactly, unknown keys skipped, a repeated key of
// the record an error) or from an array in field order. `out` holds the values of missing
// fields on entry. With `all_required`, every field must be present.
template <class J, class Rec, std::size_t N>
ReadResult<Rec> read_record(const J& v, Rec out, const std::array<Field<J, Rec>, N>& fields,
                            std::string_view what, bool all_required) {
    if (v.is_object()) {
        std::array<bool, N> seen{};
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string& key = it.key();
            // A key that matches no entry falls out of this loop without effect, which is how
            // unknown members are skipped, even when they are repeated.
            for (std::size_t i = 0; i < N; ++i) {
                if (fields[i].key != key) continue;
                // Reached only with a tree that keeps repeats: a plain nlohmann::json object holds
                // one value per key, so the choice between repeats was made before this point.
                if (seen[i]) return std::unexpected(duplicate_field(key));
                seen[i] = true;
                if (auto e = fields[i].read(it.value(), out)) return std::unexpected(*e);
                break;
            }
        }
        // Checked after the whole object has been walked, so a wrong or repeated field is reported
        // ahead of a missing one. Of several missing fields, the first in table order is named.
        if (all_required)
            for (std::size_t i = 0; i < N; ++i)
                if (!seen[i]) return std::unexpected(missing_field(fields[i].key));
        return out;
    }
    if (v.is_array()) {
        const std::size_t len = v.size();
        // Elements are matched by position. Without `all_required`, a short array leaves the
        // remaining fields at their defaults: ["a"] read as Hotkeys sets `open` and keeps the
        // default `paste`.
        for (std::size_t i = 0; i < N && i < len; ++i)
            if (auto e = fields[i].read(v[i], out)) return std::unexpected(*e);
        // The length is judged after the elements, so a wrong type among the first N is reported
        // first. Four valid numbers read as HudPosition give "invalid length 4, expected fewer
        // elements in array".
        if (len > N) return std::unexpected(invalid_length(len, "fewer elements in array"));
        // Two valid elements for HudPosition give "invalid length 2, expected struct HudPosition
        // with 3 elements".
        if (all_required && len < N)
            return std::unexpected(invalid_length(len, fmt::format("{} with {} elements", what, N)));
        return out;
    }
    return std::unexpected(invalid_type(v, what));
}

// Collects into a local list and moves it to `out` at the end, so a bad element leaves `out` as it
// was. On success the list replaces the defaults rather than adding to them.
template <class J, class Rec, class Reader>
Error read_list(const J& v, std::vector<Rec>& out, Reader reader) {
    if (!v.is_array()) return invalid_type(v, "a sequence");
    std::vector<Rec> items;
    items.reserve(v.size());
    for (const auto& element : v) {
        auto r = reader(element);
        if (!r) return r.error();
        items.push_back(std::move(*r));
    }
    out = std::move(items);
    return std::nullopt;
}

// The member's name becomes the JSON key, so renaming a C++ member also changes the key that is
// looked for in existing files. The member's type selects the read_field overload. A template
// parameter named J must be in scope where this is used.
#define TAVO_FIELD(Rec, name) \
    Field<J, Rec> { #name, [](const J& v, Rec& r) -> Error { return read_field(v, r.name); } }

template <class J>
ReadResult<Hotkeys> read_hotkeys_t(const J& v) {
    // The order of entries in this and the other tables is part of the accepted format, because
    // the array form is read by position. Inserting an entry in the middle shifts the meaning of
    // the elements after it.
    static const std::array<Field<J, Hotkeys>, 2> fields{TAVO_FIELD(Hotkeys, open), TAVO_FIELD(Hotkeys, paste)};
    return read_record(v, default_hotkeys(), fields, "struct Hotkeys", false);
}

template <class J>
ReadResult<HudPosition> read_hud_position_t(const J& v) {
    static const std::array<Field<J, HudPosition>, 3> fields{
        TAVO_FIELD(HudPosition, monitor), TAVO_FIELD(HudPosition, x), TAVO_FIELD(HudPosition, bottom)};
    // The blank record is only a place to read into: with every field required, none of its
    // initial values can reach the caller.
    return read_record(v, HudPosition{}, fields, "struct HudPosition", true);
}

template <class J>
ReadResult<DictationSettings> read_dictation_settings_t(const J& v) {
    static const std::array<Field<J, DictationSettings>, 12> fields{
        TAVO_FIELD(DictationSettings, hotkey),
        TAVO_FIELD(DictationSettings, mode),
        TAVO_FIELD(DictationSettings, lastTemplateId),
        TAVO_FIELD(DictationSettings, kind),
        TAVO_FIELD(DictationSettings, lastClinicalTemplateId),
        Field<J, DictationSettings>{"hudPositions",
                                    [](const J& v, DictationSettings& r) -> Error {
                                        // Written out because no read_field overload takes a list.
                                        // One bad position fails the whole dictation record, and
                                        // through it the settings.
                                        return read_list(v, r.hudPositions,
                                                         [](const J& e) { return read_hud_position_t(e); });
                                    }},
        TAVO_FIELD(DictationSettings, onboarded),
        TAVO_FIELD(DictationSettings, hudHotkey),
        TAVO_FIELD(DictationSettings, language),
        TAVO_FIELD(DictationSettings, bar),
        TAVO_FIELD(DictationSettings, visitTemplate),
        TAVO_FIELD(DictationSettings, barMinimized),
    };
    return read_record(v, default_dictation_settings(), fields, "struct DictationSettings", false);
}

// Object form only: `account` is read as it comes; the application's members are collected
// and read once the object has ended. Other members are ignored.
template <class J>
ReadResult<EmrApproval> read_emr_approval_t(const J& v) {
    if (!v.is_object()) return std::unexpected(invalid_type(v, "struct EmrApproval"));
    constexpr std::array<std::string_view, 4> app_keys{"app", "name", "host", "browser"};
    std::optional<std::string> account;
    // Points into `v` instead of copying, which holds good as long as the tree outlives this call.
    // A null entry means that the member was not met, which also serves to detect repeats.
    std::array<const J*, 4> found{};
    std::vector<std::size_t> order;  // the application's members in the order met
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& key = it.key();
        if (key == "account") {
            if (account) return std::unexpected(duplicate_field(key));
            std::string text;
            // The account is read at once, so its type error wins over one in an application
            // member that stands earlier in the object; those are only read after the loop.
            if (auto e = read_field(it.value(), text)) return std::unexpected(*e);
            account = std::move(text);
            continue;
        }
        for (std::size_t i = 0; i < app_keys.size(); ++i) {
            if (app_keys[i] != key) continue;
            if (found[i]) return std::unexpected(duplicate_field(key));
            found[i] = &it.value();
            order.push_back(i);
        }
    }
    if (!account) return std::unexpected(missing_field("account"));
    EmrApproval out;
    out.account = std::move(*account);
    EmrApp& app = out.application;
    // Reading in the order met makes the first wrong member in the object the one reported. With
    // {"account": "a", "browser": 1, "app": 2}, `order` is 3, 0 and the error is about `browser`.
    for (std::size_t i : order) {
        Error e;
        switch (i) {
            case 0: e = read_field(*found[0], app.app); break;
            case 1: e = read_field(*found[1], app.name); break;
            case 2: e = read_field(*found[2], app.host); break;
            case 3: e = read_field(*found[3], app.browser); break;
        }
        if (e) return std::unexpected(*e);
    }
    // Index 2, `host`, is left out because it is optional: an absent host is accepted and keeps
    // the initial value of the record.
    for (std::size_t i : {0u, 1u, 3u})
        if (!found[i]) return std::unexpected(missing_field(app_keys[i]));
    return out;
}

template <class J>
ReadResult<EmrSettings> read_emr_settings_t(const J& v) {
    static const std::array<Field<J, EmrSettings>, 4> fields{
        TAVO_FIELD(EmrSettings, enabled),
        TAVO_FIELD(EmrSettings, hotkey),
        TAVO_FIELD(EmrSettings, emr),
        Field<J, EmrSettings>{"approved",
                              [](const J& v, EmrSettings& r) -> Error {
                                  return read_list(v, r.approved, [](const J& e) { return read_emr_approval_t(e); });
                              }},
    };
    return read_record(v, default_emr_settings(), fields, "struct EmrSettings", false);
}

template <class J>
ReadResult<Settings> read_settings_t(const J& v) {
    static const std::array<Field<J, Settings>, 11> fields{
        TAVO_FIELD(Settings, version),
        TAVO_FIELD(Settings, environment),
        Field<J, Settings>{"hotkeys",
                           [](const J& v, Settings& r) -> Error {
                               // The section is read into its own result and moved in once it is
                               // complete. Its error is passed on unchanged, so the text does not
                               // say which section it came from.
                               auto h = read_hotkeys_t(v);
                               if (!h) return h.error();
                               r.hotkeys = std::move(*h);
                               return std::nullopt;
                           }},
        TAVO_FIELD(Settings, sectionMode),
        TAVO_FIELD(Settings, stripSectionHeadings),
        TAVO_FIELD(Settings, noteTtlMinutes),
        TAVO_FIELD(Settings, restoreDelayMs),
        TAVO_FIELD(Settings, onboarded),
        TAVO_FIELD(Settings, trayHintShown),
        Field<J, Settings>{"dictation",
                           [](const J& v, Settings& r) -> Error {
                               auto d = read_dictation_settings_t(v);
                               if (!d) return d.error();
                               r.dictation = std::move(*d);
                               return std::nullopt;
                           }},
        Field<J, Settings>{"emr",
                           [](const J& v, Settings& r) -> Error {
                               auto e = read_emr_settings_t(v);
                               if (!e) return e.error();
                               r.emr = std::move(*e);
                               return std::nullopt;
                           }},
    };
    Settings out = default_settings();
    out.version = 0;  // a file without a version predates versions
    return read_record(v, std::move(out), fields, "struct Settings", false);
}

#undef TAVO_FIELD

// Adapts the read_field overloads, which fill a reference, to the ReadResult form that the public
// functions return.
template <class E, class J>
ReadResult<E> read_enum_field(const J& v) {
    E out{};
    if (auto e = read_field(v, out)) return std::unexpected(*e);
    return out;
}

// ---- parsing text

// Builds a tree from SAX events without recursion. With `KeepRepeats` (an ordered object),
// every occurrence of a repeated key is kept so that the readers can refuse a repeated key
// of a record; otherwise the last occurrence wins. A number too large for a double fails
// the parse rather than turning into an infinity that the file could not hold.
template <class J, bool KeepRepeats>
class TreeBuilder final : public nlohmann::json_sax<J> {
    using Base = nlohmann::json_sax<J>;

public:
    bool null() override { return add(J(nullptr)); }
    bool boolean(bool b) override { return add(J(b)); }
    bool number_integer(typename Base::number_integer_t n) override { return add(J(n)); }
    bool number_unsigned(typename Base::number_unsigned_t n) override { return add(J(n)); }
    bool number_float(typename Base::number_float_t n, const typename Base::string_t& text) override {
        if (!std::isfinite(n)) {
            error_ = fmt::format("number out of range: {}", text);
            return false;
        }
        return add(J(n));
    }
    bool string(typename Base::string_t& s) override { return add(J(std::move(s))); }
    bool binary(typename Base::binary_t& b) override { return add(J::binary(std::move(b))); }
    bool start_object(std::size_t) override { return open(J::object()); }
    // The key waits here until its value is complete. A nested container gets a slot of its own,
    // so the outer key survives while the inner members are being read.
    bool key(typename Base::string_t& k) override {
        keys_.back() = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(J::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        std::string_view what = ex.what();
        if (auto pos = what.find("] "); what.starts_with("[json.exception") && pos != std::string_view::npos)
            what.remove_prefix(pos + 2);
        error_ = std::string(what);
        return false;
    }

    // Being strict, the parser refuses anything but white space after the first value, and
    // comments count as syntax errors. The root is moved out at the end, so a builder serves for
    // one parse.
    ReadResult<J> parse(std::string_view text) {
        bool ok = J::sax_parse(text.begin(), text.end(), this, nlohmann::json::input_format_t::json,
                               /*strict=*/true, /*ignore_comments=*/false);
        if (!ok) return std::unexpected(error_.value_or("invalid JSON"));
        return std::move(root_);
    }

private:
    // Arrays get a key slot too, though they do not use it. This keeps stack_ and keys_ the same
    // length, so that back() of both refers to the same container.
    bool open(J container) {
        stack_.push_back(std::move(container));
        keys_.emplace_back();
        return true;
    }
    bool close() {
        J done = std::move(stack_.back());
        stack_.pop_back();
        // Both stacks must be popped before add() runs: the finished container then goes into its
        // parent, under the key that waits in the parent's slot.
        keys_.pop_back();
        return add(std::move(done));
    }
    // Places a finished value: as the root when no container is open, else as an element or member
    // of the innermost open one.
    bool add(J v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return true;
        }
        J& top = stack_.back();
        if (top.is_array()) {
            top.template get_ref<typename J::array_t&>().push_back(std::move(v));
        } else if constexpr (KeepRepeats) {
            // Append to the underlying list: the map's own insert would merge a repeated key.
            auto& members = static_cast<typename J::object_t::Container&>(top.template get_ref<typename J::object_t&>());
            members.emplace_back(std::move(keys_.back()), std::move(v));
        } else {
            // Assigning through the key overwrites an earlier value, so {"a": 1, "a": 2} leaves 2.
            top[keys_.back()] = std::move(v);
        }
        return true;
    }

    // Open containers, outermost first. Nesting takes heap memory here rather than call stack.
    std::vector<J> stack_;
    std::vector<std::string> keys_;
    J root_;
    // Set by the callback that stopped the parse, and read by parse() only on failure.
    std::optional<std::string> error_;
};

ReadResult<TextJson> parse_keeping_repeats(std::string_view text) {
    return TreeBuilder<TextJson, true>().parse(text);
}

// Syntax errors and reader errors come back through the same error string, so a caller cannot tell
// them apart by type. The tree lives only during the reader's call, so the result must not point
// into it.
template <class T, class Reader>
ReadResult<T> from_text(std::string_view text, Reader reader) {
    auto parsed = parse_keeping_repeats(text);
    if (!parsed) return std::unexpected(parsed.error());
    return reader(*parsed);
}

// ---- writing

nlohmann::ordered_json float_json(double d) {
    // JSON has no notation for NaN or infinity, so null is stored in their place.
    return std::isfinite(d) ? nlohmann::ordered_json(d) : nlohmann::ordered_json(nullptr);
}

// An empty optional is written as null instead of leaving the key out; the matching read_field
// turns null back into an empty optional.
nlohmann::ordered_json optional_json(const std::optional<std::string>& s) {
    return s ? nlohmann::ordered_json(*s) : nlohmann::ordered_json(nullptr);
}

void append_indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

// `depth` is the level of the value itself. The caller has already indented the line, so the
// opening bracket goes where the text stands, members go one level deeper and the closing bracket
// returns to `depth`. For {"a": [1]} at depth 0, `"a"` is indented by two spaces, `1` by four and
// `]` by two. No newline follows the value.
void append_pretty(std::string& out, const nlohmann::ordered_json& v, int depth) {
    using nlohmann::detail::value_t;
    constexpr auto replace = nlohmann::ordered_json::error_handler_t::replace;
    switch (v.type()) {
        case value_t::object: {
            if (v.empty()) {
                out += "{}";
                return;
            }
            out += "{\n";
            std::size_t i = 0;
            for (auto it = v.begin(); it != v.end(); ++it, ++i) {
                append_indent(out, depth + 1);
                out += nlohmann::ordered_json(it.key()).dump(-1, ' ', false, replace);
                out += ": ";
                append_pretty(out, it.value(), depth + 1);
                if (i + 1 < v.size()) out += ',';
                out += '\n';
            }
            append_indent(out, depth);
            out += '}';
            return;
        }
        case value_t::array: {
            if (v.empty()) {
                out += "[]";
                return;
            }
            out += "[\n";
            for (std::size_t i = 0; i < v.size(); ++i) {
                append_indent(out, depth + 1);
                append_pretty(out, v[i], depth + 1);
                if (i + 1 < v.size()) out += ',';
                out += '\n';
            }
            append_indent(out, depth);
            out += ']';
            return;
        }
        // Floats bypass dump() so that their layout is the one format_settings_float defines.
        case value_t::number_float: out += format_settings_float(v.get<double>()); return;
        // Covers text, integers, booleans and null. With the replace handler, ill-formed UTF-8 in
        // a setting is written as U+FFFD instead of making the whole write throw.
        default: out += v.dump(-1, ' ', false, replace); return;
    }
}

}  // namespace

// These overloads take a tree that is already parsed. Its objects are sorted by key, so of several
// wrong fields the first by key is reported, whereas the *_text functions report the first in the
// text.
ReadResult<Settings> read_settings(const nlohmann::json& v) { return read_settings_t(v); }
ReadResult<Hotkeys> read_hotkeys(const nlohmann::json& v) { return read_hotkeys_t(v); }
ReadResult<DictationSettings> read_dictation_settings(const nlohmann::json& v) { return read_dictation_settings_t(v); }
ReadResult<HudPosition> read_hud_position(const nlohmann::json& v) { return read_hud_position_t(v); }
ReadResult<EmrSettings> read_emr_settings(const nlohmann::json& v) { return read_emr_settings_t(v); }
ReadResult<EmrApproval> read_emr_approval(const nlohmann::json& v) { return read_emr_approval_t(v); }
ReadResult<Environment> read_environment(const nlohmann::json& v) { return read_enum_field<Environment>(v); }
ReadResult<DictationMode> read_dictation_mode(const nlohmann::json& v) { return read_enum_field<DictationMode>(v); }
ReadResult<DictationKind> read_dictation_kind(const nlohmann::json& v) { return read_enum_field<DictationKind>(v); }
ReadResult<BarMode> read_bar_mode(const nlohmann::json& v) { return read_enum_field<BarMode>(v); }

// Repeated keys are merged here, with the last one winning, so a record read from this tree cannot
// be refused for a duplicate field. The *_text functions below do refuse it.
ReadResult<nlohmann::json> parse_settings_json(std::string_view text) {
    return TreeBuilder<Json, false>().parse(text);
}

ReadResult<nlohmann::ordered_json> parse_json_keeping_repeats(std::string_view text) {
    return parse_keeping_repeats(text);
}

ReadResult<Settings> read_settings_text(std::string_view t) {
    return from_text<Settings>(t, [](const TextJson& v) { return read_settings_t(v); });
}
ReadResult<Hotkeys> read_hotkeys_text(std::string_view t) {
    return from_text<Hotkeys>(t, [](const TextJson& v) { return read_hotkeys_t(v); });
}
ReadResult<DictationSettings> read_dictation_settings_text(std::string_view t) {
    return from_text<DictationSettings>(t, [](const TextJson& v) { return read_dictation_settings_t(v); });
}
ReadResult<HudPosition> read_hud_position_text(std::string_view t) {
    return from_text<HudPosition>(t, [](const TextJson& v) { return read_hud_position_t(v); });
}
ReadResult<EmrSettings> read_emr_settings_text(std::string_view t) {
    return from_text<EmrSettings>(t, [](const TextJson& v) { return read_emr_settings_t(v); });
}
ReadResult<EmrApproval> read_emr_approval_text(std::string_view t) {
    return from_text<EmrApproval>(t, [](const TextJson& v) { return read_emr_approval_t(v); });
}
ReadResult<Environment> read_environment_text(std::string_view t) {
    return from_text<Environment>(t, [](const TextJson& v) { return read_enum_field<Environment>(v); });
}
ReadResult<DictationMode> read_dictation_mode_text(std::string_view t) {
    return from_text<DictationMode>(t, [](const TextJson& v) { return read_enum_field<DictationMode>(v); });
}
ReadResult<DictationKind> read_dictation_kind_text(std::string_view t) {
    return from_text<DictationKind>(t, [](const TextJson& v) { return read_enum_field<DictationKind>(v); });
}
ReadResult<BarMode> read_bar_mode_text(std::string_view t) {
    return from_text<BarMode>(t, [](const TextJson& v) { return read_enum_field<BarMode>(v); });
}

// The value goes straight in as an index, so in these four functions it must be one of the named
// enumerators, 0 or 1.
std::string_view environment_text(Environment v) { return environment_names[static_cast<std::size_t>(v)]; }
std::string_view dictation_mode_text(DictationMode v) { return dictation_mode_names[static_cast<std::size_t>(v)]; }
std::string_view dictation_kind_text(DictationKind v) { return dictation_kind_names[static_cast<std::size_t>(v)]; }
std::string_view bar_mode_text(BarMode v) { return bar_mode_names[static_cast<std::size_t>(v)]; }

// Members come out in the order listed here. The keys are spelled out by hand and must match those
// in the reader tables: a key that differs would be skipped as unknown on the next read, and the
// field would fall back to its default.
nlohmann::ordered_json settings_to_json(const Settings& s) {
    using OJ = nlohmann::ordered_json;
    // Made an array explicitly, because a default-constructed value is null: an empty list must be
    // written as [], which read_list accepts, and not as null, which it refuses.
    OJ hud = OJ::array();
    for (const auto& p : s.dictation.hudPositions)
        hud.push_back(OJ{{"monitor", p.monitor}, {"x", float_json(p.x)}, {"bottom", float_json(p.bottom)}});
    // The application's members are written flat beside `account`, the shape from which
    // read_emr_approval_t gathers them again.
    OJ approved = OJ::array();
    for (const auto& a : s.emr.approved)
        approved.push_back(OJ{{"account", a.account},
                              {"app", a.application.app},
                              {"name", a.application.name},
                              {"host", optional_json(a.application.host)},
                              {"browser", a.application.browser}});
    const DictationSettings& d = s.dictation;
    return OJ{
        {"version", s.version},
        {"environment", environment_text(s.environment)},
        {"hotkeys", OJ{{"open", s.hotkeys.open}, {"paste", s.hotkeys.paste}}},
        {"sectionMode", s.sectionMode},
        {"stripSectionHeadings", s.stripSectionHeadings},
        {"noteTtlMinutes", s.noteTtlMinutes},
        {"restoreDelayMs", s.restoreDelayMs},
        {"onboarded", s.onboarded},
        {"trayHintShown", s.trayHintShown},
        {"dictation", OJ{{"hotkey", d.hotkey},
                         {"mode", dictation_mode_text(d.mode)},
                         {"lastTemplateId", optional_json(d.lastTemplateId)},
                         {"kind", dictation_kind_text(d.kind)},
                         {"lastClinicalTemplateId", optional_json(d.lastClinicalTemplateId)},
                         {"hudPositions", std::move(hud)},
                         {"onboarded", d.onboarded},
                         {"hudHotkey", d.hudHotkey},
                         {"language", d.language},
                         {"bar", bar_mode_text(d.bar)},
                         {"visitTemplate", optional_json(d.visitTemplate)},
                         {"barMinimized", d.barMinimized}}},
        {"emr", OJ{{"enabled", s.emr.enabled},
                   {"hotkey", s.emr.hotkey},
                   {"emr", s.emr.emr},
                   {"approved", std::move(approved)}}},
    };
}

std::string settings_json_text(const Settings& s) {
    std::string out;
    append_pretty(out, settings_to_json(s), 0);
    return out;
}

std::string format_settings_float(double d) {
    if (!std::isfinite(d)) return "null";
    if (d == 0) return std::signbit(d) ? "-0.0" : "0.0";
    // Shortest round-trip digits, laid out the way the Ryu printer does: plain decimals for
    // magnitudes from 1e-5 up to below 1e16, else d.ddde<exp>.
    char buf[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same double:
    // 1234.5 becomes "1.2345e+03". The steps below split this into the digits "12345" and the
    // exponent 3.
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    auto e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_pos))
        if (c != '.') digits += c;
    int exp10 = 0;
    std::string_view exp_text = sci.substr(e_pos + 1);
    // from_chars does not accept a leading plus sign, and to_chars writes one for exponents from
    // zero up.
    if (exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp10);
    const int length = static_cast<int>(digits.size());
    const int kk = exp10 + 1;  // position of the decimal point
    // How many zeros are needed between the last digit and the decimal point; negative when the
    // point falls inside or before the digits. For 1234.5, `kk` is 4 and `k` is 4 - 5 = -1.
    const int k = kk - length;
    if (k >= 0 && kk <= 16) {
        // Whole numbers: 1200 has the digits "12", `kk` 4 and `k` 2, giving "1200.0". The added
        // ".0" makes the value read back as a float rather than an integer.
        out += digits;
        out.append(static_cast<std::size_t>(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 16) {
        // The point falls inside the digits: with `kk` 4, "12345" splits into "1234" and "5",
        // giving "1234.5".
        out += digits.substr(0, static_cast<std::size_t>(kk));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        // Small fractions: 0.00012 has the digits "12" and exponent -4, so `kk` is -3 and three
        // zeros go in after "0.". The smallest exponent handled here is -5, where `kk` is -4.
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += digits;
    } else {
        // Very large or very small values: 1.5e300 keeps its point after the first digit, and 1e16
        // is written as "1e16", without a point. The exponent printed, `kk - 1`, is `exp10` again,
        // without plus sign or padding.
        out += digits[0];
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += fmt::format("e{}", kk - 1);
    }
    return out;
}

}  // namespace tavo
