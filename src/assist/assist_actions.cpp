/*
 * Turns JSON values into typed actions and recipe steps, and back again. Reading climbs from small
 * field readers to one template for each kind of value, usable with both the plain and the ordered
 * JSON type; the first problem ends the read and travels up as text in std::expected. Writing
 * visits the variant and adds the fields its type has. The name and tag tables are indexed by enum
 * value or variant position, so their order must follow those types. The last functions shape
 * actions for the model's history, and no state is kept between calls.
 */
#include "assist/assist_actions.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "assist/placeholder.h"
#include "emr/fill_text.h"

namespace tavo::assist {
namespace {

// The error text says which field is wrong but not in which step; read_recipe_steps_t puts the
// step number in front.
template <class T>
using Read = std::expected<T, std::string>;

// read_name casts a position in these tables to KeyName or ControlKind, so each table must keep
// the order of its enum. A name inserted in one place but not the other would shift the names
// after it onto the wrong values.
constexpr std::string_view key_names[] = {"Enter", "Tab", "Escape", "Backspace"};
constexpr std::string_view control_kinds[] = {"text", "select", "button", "other"};

// The member under `key`: none when absent; an error when the object holds it twice (only an
// ordered value read from text can).
template <class J>
Read<const J*> member(const J& object, std::string_view key) {
    // The walk goes on after a match, because a second occurrence can only be seen by reaching the
    // end. The pointer refers into `object` and is valid only while that value lives unchanged.
    const J* found = nullptr;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != key) continue;
        if (found) return std::unexpected(fmt::format("`{}` twice", key));
        found = &it.value();
    }
    return found;
}

// An error from member passes through, and a null pointer becomes "missing", so on success callers
// may dereference the pointer without a test. A member holding JSON null counts as present here;
// the type check that follows refuses it.
template <class J>
Read<const J*> required(const J& object, std::string_view key) {
    auto found = member(object, key);
    if (found && !*found) return std::unexpected(fmt::format("missing `{}`", key));
    return found;
}

// Nothing is converted: a `name` of 5 gives "`name` is not text". The pointer must not be null,
// which required ensures and optional_text tests for itself.
template <class J>
Read<std::string> read_text(const J* value, std::string_view key) {
    if (!value->is_string()) return std::unexpected(fmt::format("`{}` is not text", key));
    return value->template get<std::string>();
}

template <class J>
Read<std::string> required_text(const J& object, std::string_view key) {
    auto found = required(object, key);
    if (!found) return std::unexpected(found.error());
    return read_text(*found, key);
}

// Absent when missing or null.
template <class J>
Read<std::optional<std::string>> optional_text(const J& object, std::string_view key) {
    auto found = member(object, key);
    if (!found) return std::unexpected(found.error());
    // The pointer test has to come first, as it guards the dereference beside it. A value that is
    // present but of another type falls through to read_text and is an error, not an absence.
    if (!*found || (*found)->is_null()) return std::optional<std::string>();
    auto text = read_text(*found, key);
    if (!text) return std::unexpected(text.error());
    return std::optional<std::string>(std::move(*text));
}

// A JSON integer within the signed 64-bit range; a fraction (even 640.0) is refused.
template <class J>
Read<std::int64_t> required_int64(const J& object, std::string_view key) {
    auto found = required(object, key);
    if (!found) return std::unexpected(found.error());
    const J& value = **found;
    // is_number_integer is true for unsigned values too, so they are handled first. Otherwise
    // 9223372036854775808, one above the signed maximum, would skip the range check and be
    // converted to a wrong number.
    if (value.is_number_unsigned()) {
        const auto n = value.template get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::unexpected(fmt::format("`{}` is out of range", key));
        return static_cast<std::int64_t>(n);
    }
    if (value.is_number_integer()) return value.template get<std::int64_t>();
    return std::unexpected(fmt::format("`{}` is not an integer", key));
}

// The comparison is exact, so "enter" does not match "Enter". "Escape" is found at position 2 of
// key_names and becomes static_cast<KeyName>(2). N comes from the array itself, so the loop
// follows the table when it grows.
template <class E, std::size_t N>
Read<E> read_name(const std::string& text, const std::string_view (&names)[N], std::string_view key) {
    for (std::size_t i = 0; i < N; ++i)
        if (text == names[i]) return static_cast<E>(i);
    return std::unexpected(fmt::format("`{}` is not one of its names", key));
}

template <class J>
Read<KeyName> required_key_name(const J& object) {
    auto text = required_text(object, "name");
    if (!text) return std::unexpected(text.error());
    return read_name<KeyName>(*text, key_names, "name");
}

template <class J>
Read<std::string> tag_of(const J& value) {
    // This test protects the search that follows: asking an iterator for its key throws when the
    // value is a list or a plain value.
    if (!value.is_object()) return std::unexpected(std::string("not an object"));
    return required_text(value, "action");
}

// Only the fields a tag uses are looked at, so a `why` on key or scroll is ignored, even one that
// is a number. Required fields are read before an optional `why`, and the first failure is the one
// reported: a click with neither x nor y says "missing `x`".
template <class J>
Read<Action> read_action_t(const J& value) {
    auto tag = tag_of(value);
    if (!tag) return std::unexpected(tag.error());
    auto why = [&] { return optional_text(value, "why"); };
    if (*tag == "click") {
        auto x = required_int64(value, "x");
        if (!x) return std::unexpected(x.error());
        auto y = required_int64(value, "y");
        if (!y) return std::unexpected(y.error());
        auto reason = why();
        if (!reason) return std::unexpected(reason.error());
        return action::Click{*x, *y, std::move(*reason)};
    }
    if (*tag == "type" || *tag == "select") {
        auto placeholder = required_text(value, "placeholder");
        if (!placeholder) return std::unexpected(placeholder.error());
        auto reason = why();
        if (!reason) return std::unexpected(reason.error());
        if (*tag == "type") return action::Type{std::move(*placeholder), std::move(*reason)};
        return action::Select{std::move(*placeholder), std::move(*reason)};
    }
    if (*tag == "key") {
        auto name = required_key_name(value);
        if (!name) return std::unexpected(name.error());
        return action::Key{*name};
    }
    if (*tag == "scroll") {
        auto dy = required_int64(value, "dy");
        if (!dy) return std::unexpected(dy.error());
        return action::Scroll{*dy};
    }
    if (*tag == "done") {
        auto reason = why();
        if (!reason) return std::unexpected(reason.error());
        return action::Done{std::move(*reason)};
    }
    if (*tag == "fail") {
        // Unlike the optional `why` of the other actions, this one must be there as text; null is
        // refused as well.
        auto reason = required_text(value, "why");
        if (!reason) return std::unexpected(reason.error());
        return action::Fail{std::move(*reason)};
    }
    return std::unexpected(fmt::format("no action `{}`", *tag));
}

// label, kind, container and index of a click, type or select step.
template <class J>
Read<step::Anchored> read_anchored(const J& value) {
    step::Anchored out;
    auto label = required_text(value, "label");
    if (!label) return std::unexpected(label.error());
    out.label = std::move(*label);
    auto kind = optional_text(value, "kind");
    if (!kind) return std::unexpected(kind.error());
    if (*kind) {
        // An unknown kind is an error and does not fall back to "other". An absent or null kind
        // leaves out.kind unset.
        auto read = read_name<ControlKind>(**kind, control_kinds, "kind");
        if (!read) return std::unexpected(read.error());
        out.kind = *read;
    }
    auto container = optional_text(value, "container");
    if (!container) return std::unexpected(container.error());
    out.container = std::move(*container);
    auto index = member(value, "index");
    if (!index) return std::unexpected(index.error());
    if (*index && !(*index)->is_null()) {
        const J& n = **index;
        // The parser stores a non-negative integer as unsigned, while a value built from a C++ int
        // is signed, so both forms are tested. 0 and 4294967295 pass; -1, 4294967296 and 2.0 do
        // not. The cast to 32 bits below loses nothing because of this check.
        const bool in_range = (n.is_number_unsigned() && n.template get<std::uint64_t>() <= UINT32_MAX) ||
                              (n.is_number_integer() && !n.is_number_unsigned() && n.template get<std::int64_t>() >= 0 &&
                               n.template get<std::int64_t>() <= UINT32_MAX);
        if (!in_range) return std::unexpected(std::string("`index` is not an integer 0 to 4294967295"));
        out.index = static_cast<std::uint32_t>(n.template get<std::uint64_t>());
    }
    return out;
}

template <class J>
Read<std::pair<double, double>> read_rel(const J& value) {
    auto rel = required(value, "rel");
    if (!rel) return std::unexpected(rel.error());
    const J& pair = **rel;
    // The size is known to be 2 before elements 0 and 1 are touched, so the order of these tests
    // matters. Integers count as numbers: [0, 1] reads as 0.0 and 1.0. The size of the numbers is
    // not limited here.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number() || !pair[1].is_number())
        return std::unexpected(std::string("`rel` is not two numbers"));
    return std::pair{pair[0].template get<double>(), pair[1].template get<double>()};
}

// Serves type and select, which are the anchor fields plus a placeholder. Assigning through the
// Anchored base fills just that part of the step. Step cannot be deduced from the arguments, so
// the caller names it.
template <class Step, class J>
Read<RecipeStep> placeholder_step(const J& value, step::Anchored anchored) {
    auto placeholder = required_text(value, "placeholder");
    if (!placeholder) return std::unexpected(placeholder.error());
    Step out;
    static_cast<step::Anchored&>(out) = std::move(anchored);
    out.placeholder = std::move(*placeholder);
    return out;
}

template <class J>
Read<RecipeStep> read_recipe_step_t(const J& value) {
    auto tag = tag_of(value);
    if (!tag) return std::unexpected(tag.error());
    if (*tag == "click" || *tag == "type" || *tag == "select") {
        // The anchor comes before the tag's own field, so a click lacking both `label` and `rel`
        // reports the label.
        auto anchored = read_anchored(value);
        if (!anchored) return std::unexpected(anchored.error());
        if (*tag == "type") return placeholder_step<step::Type>(value, std::move(*anchored));
        if (*tag == "select") return placeholder_step<step::Select>(value, std::move(*anchored));
        auto rel = read_rel(value);
        if (!rel) return std::unexpected(rel.error());
        step::Click out;
        static_cast<step::Anchored&>(out) = std::move(*anchored);
        out.rel = *rel;
        return out;
    }
    if (*tag == "key") {
        auto name = required_key_name(value);
        if (!name) return std::unexpected(name.error());
        return step::Key{*name};
    }
    if (*tag == "scroll") {
        auto dy = required_int64(value, "dy");
        if (!dy) return std::unexpected(dy.error());
        return step::Scroll{*dy};
    }
    return std::unexpected(fmt::format("no step `{}`", *tag));
}

template <class J>
Read<std::vector<RecipeStep>> read_recipe_steps_t(const J& value) {
    if (!value.is_array()) return std::unexpected(std::string("`steps` is not a list"));
    std::vector<RecipeStep> steps;
    steps.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        auto read = read_recipe_step_t(value[i]);
        // Positions are counted from 1 in the message: a second entry without a label gives "step
        // 2: missing `label`". The steps read before it are dropped.
        if (!read) return std::unexpected(fmt::format("step {}: {}", i + 1, read.error()));
        steps.push_back(std::move(*read));
    }
    return steps;
}

void put_optional(nlohmann::json& out, const char* key, const std::optional<std::string>& text) {
    if (text) out[key] = *text;
}

// JSON has no NaN or infinity. A null written here does not read back, since read_rel accepts
// numbers only.
nlohmann::json finite_or_null(double value) { return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(); }

// Leaves out what is unset, which read_anchored reads back as unset.
void put_anchor(nlohmann::json& out, const step::Anchored& anchored) {
    out["label"] = anchored.label;
    if (anchored.kind) out["kind"] = control_kind_text(*anchored.kind);
    put_optional(out, "container", anchored.container);
    if (anchored.index) out["index"] = *anchored.index;
}

std::string cut_why(const std::string& why) { return first_code_points_utf8(why, why_max_chars); }

// The inner call passes a std::string and so picks the overload above, not this one again. No
// `why` stays none instead of becoming an empty text.
std::optional<std::string> cut_why(const std::optional<std::string>& why) {
    if (!why) return std::nullopt;
    return cut_why(*why);
}

}  // namespace

const char* action_kind(const Action& action) {
    // index() is the position in the Action variant, so this list must keep the variant's order
    // and length. A new alternative needs its tag here at the same position, and a branch in
    // read_action_t to be readable.
    static constexpr const char* kinds[] = {"click", "type", "select", "key", "scroll", "done", "fail"};
    return kinds[action.index()];
}

const char* step_kind(const RecipeStep& step) {
    static constexpr const char* kinds[] = {"click", "type", "select", "key", "scroll"};
    return kinds[step.index()];
}

std::expected<Action, std::string> read_action(const nlohmann::json& value) { return read_action_t(value); }
std::expected<Action, std::string> read_action(const nlohmann::ordered_json& value) { return read_action_t(value); }
std::expected<RecipeStep, std::string> read_recipe_step(const nlohmann::json& value) {
    return read_recipe_step_t(value);
}
std::expected<RecipeStep, std::string> read_recipe_step(const nlohmann::ordered_json& value) {
    return read_recipe_step_t(value);
}
std::expected<std::vector<RecipeStep>, std::string> read_recipe_steps(const nlohmann::json& value) {
    return read_recipe_steps_t(value);
}
std::expected<std::vector<RecipeStep>, std::string> read_recipe_steps(const nlohmann::ordered_json& value) {
    return read_recipe_steps_t(value);
}

nlohmann::json action_json(const Action& action) {
    nlohmann::json out{{"action", action_kind(action)}};
    std::visit(
        [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, action::Click>) {
                out["x"] = a.x;
                out["y"] = a.y;
            }
            if constexpr (std::is_same_v<A, action::Type> || std::is_same_v<A, action::Select>)
                out["placeholder"] = a.placeholder;
            if constexpr (std::is_same_v<A, action::Key>) out["name"] = key_name_text(a.name);
            if constexpr (std::is_same_v<A, action::Scroll>) out["dy"] = a.dy;
            // Fail is tested first because its `why` is a plain string and is written even when
            // empty. The second branch serves types with an optional `why` and compiles to nothing
            // for Key and Scroll, which have none.
            if constexpr (std::is_same_v<A, action::Fail>) {
                out["why"] = a.why;
            } else if constexpr (requires { a.why; }) {
                put_optional(out, "why", a.why);
            }
        },
        action);
    return out;
}

nlohmann::json recipe_step_json(const RecipeStep& step) {
    nlohmann::json out{{"action", step_kind(step)}};
    std::visit(
        [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            // The shared base covers click, type and select in one test; a new step type derived
            // from Anchored gets its anchor fields written without a change here.
            if constexpr (std::is_base_of_v<step::Anchored, S>) put_anchor(out, s);
            if constexpr (std::is_same_v<S, step::Click>)
                out["rel"] = nlohmann::json::array({finite_or_null(s.rel.first), finite_or_null(s.rel.second)});
            if constexpr (std::is_same_v<S, step::Type> || std::is_same_v<S, step::Select>)
                out["placeholder"] = s.placeholder;
            if constexpr (std::is_same_v<S, step::Key>) out["name"] = key_name_text(s.name);
            if constexpr (std::is_same_v<S, step::Scroll>) out["dy"] = s.dy;
        },
        step);
    return out;
}

nlohmann::json actions_json(const std::vector<Action>& actions) {
    nlohmann::json out = nlohmann::json::array();
    for (const Action& action : actions) out.push_back(action_json(action));
    return out;
}

nlohmann::json recipe_steps_json(const std::vector<RecipeStep>& steps) {
    // Made an array explicitly because a default JSON value is null: no steps must give [], which
    // read_recipe_steps accepts, while it refuses null.
    nlohmann::json out = nlohmann::json::array();
    for (const RecipeStep& step : steps) out.push_back(recipe_step_json(step));
    return out;
}

std::optional<nlohmann::json> clone_json_value(const std::optional<nlohmann::json>& value) { return value; }

std::string first_code_points_utf8(std::string_view text, std::size_t limit) {
    // Cutting is done on decoded code points, not bytes: "Ünï" with a limit of 2 gives "Ün", three
    // bytes long. A letter followed by a separate combining accent can still be parted from it.
    std::u32string points = to_code_points(text);
    if (points.size() > limit) points.resize(limit);
    return to_utf8(points);
}

Action history_entry(const Action& action) {
    return std::visit(
        [](const auto& a) -> Action {
            using A = std::decay_t<decltype(a)>;
            A copy = a;
            if constexpr (std::is_same_v<A, action::Type> || std::is_same_v<A, action::Select>)
                copy.placeholder = normalize_placeholder(a.placeholder);
            // The requires test lets one line serve both forms of `why`: the overload of cut_why
            // is chosen by whether the field is a string or an optional. Types without the field
            // keep their copy as it is.
            if constexpr (requires { copy.why; }) copy.why = cut_why(a.why);
            return copy;
        },
        action);
}

// Gives one action for each step, in the same order. Labels go into the `why` at full length; the
// 200 limit is applied in history_entry, not here.
std::vector<Action> describe_replayed_step(const std::vector<RecipeStep>& steps) {
    std::vector<Action> out;
    out.reserve(steps.size());
    for (const RecipeStep& step : steps) {
        out.push_back(std::visit(
            [](const auto& s) -> Action {
                using S = std::decay_t<decltype(s)>;
                // A recipe click holds a relative position and no x and y, so the coordinates are
                // 0, 0 and the label in the `why` says what was clicked.
                if constexpr (std::is_same_v<S, step::Click>)
                    return action::Click{0, 0, fmt::format("replayed click on {}", s.label)};
                if constexpr (std::is_same_v<S, step::Type>)
                    return action::Type{s.placeholder, fmt::format("replayed into {}", s.label)};
                if constexpr (std::is_same_v<S, step::Select>)
                    return action::Select{s.placeholder, fmt::format("replayed on {}", s.label)};
                if constexpr (std::is_same_v<S, step::Key>) return action::Key{s.name};
                if constexpr (std::is_same_v<S, step::Scroll>) return action::Scroll{s.dy};
            },
            step));
    }
    return out;
}

}  // namespace tavo::assist
