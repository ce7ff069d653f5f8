/*
 * Wraps the accessibility tree of the app's desk in free functions that turn an absent element, a
 * blank name or an unusable rectangle into an empty answer. Each lookup fetches the tree through
 * uia_client_for_thread, so no state is kept here and the functions need no call order. Point
 * lookups start at element_at_point and then decide by role: control_kind_at judges just the
 * element hit, while text_box_at also climbs through its parents. element_props combines several
 * of these reads into one log line.
 */
#include "emr/ui_automation.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "emr/safe_label.h"
#include "shell/log_scrub.h"

namespace tavo {
namespace {

using platform::ElementRole;

// Counts parents, not elements: text_box_at looks at up to four elements, the one hit and three
// above it.
constexpr int ancestors_searched = 3;

// The empty text is a signal as well as a name: element_props answers it by printing the numeric
// role code instead.
std::string_view role_type_name(ElementRole role) {
    switch (role) {
        case ElementRole::Edit: return "Edit";
        case ElementRole::Document: return "Document";
        case ElementRole::Button: return "Button";
        case ElementRole::CheckBox: return "CheckBox";
        case ElementRole::RadioButton: return "RadioButton";
        case ElementRole::MenuItem: return "MenuItem";
        case ElementRole::Hyperlink: return "Hyperlink";
        case ElementRole::TabItem: return "TabItem";
        // The fill tells these apart no more than any other control.
        default: return "";
    }
}

// Each role listed here also needs a name in role_type_name, because control_kind_at stores that
// name and kind_log_text prints it. A role added here alone would give a Clickable with an empty
// type name.
bool is_clickable(ElementRole role) {
    switch (role) {
        case ElementRole::Button:
        case ElementRole::CheckBox:
        case ElementRole::RadioButton:
        case ElementRole::MenuItem:
        case ElementRole::Hyperlink:
        case ElementRole::TabItem: return true;
        default: return false;
    }
}

// Rounded to the nearest whole number and saturated at the 32-bit limits; not a number is 0.
std::int32_t screen_coordinate(double value) {
    // Must come first: not-a-number compares false with both limits and would reach the cast,
    // which is undefined for it.
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    // Compared as doubles before the cast, since converting an out-of-range double is undefined.
    // For example, 3e9 becomes 2147483647, and -2.5 rounds away from zero to -3.
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

bool is_blank(std::string_view text) {
    // An empty text has no such character either, so it counts as blank.
    return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

}  // namespace

platform::AccessibilityTree& uia_client_for_thread(const App& app) { return app.desk().accessibility_tree(); }

platform::ElementRef focused_element(const App& app) { return uia_client_for_thread(app).focused_element(); }

platform::ElementRef element_at_point(const App& app, double x, double y) {
    return uia_client_for_thread(app).element_at_point(screen_coordinate(x), screen_coordinate(y));
}

std::optional<ElementRect> element_rect(const App& app, const platform::ElementRef& element) {
    if (!element) return std::nullopt;
    auto rect = uia_client_for_thread(app).rect(element);
    if (!rect || !(rect->width > 0) || !(rect->height > 0)) return std::nullopt;
    return rect;
}

std::optional<platform::ElementValue> value_pattern(const App& app, const platform::ElementRef& element) {
    if (!element) return std::nullopt;
    return uia_client_for_thread(app).value(element);
}

std::optional<std::string> element_value_text(const App& app, const platform::ElementRef& element) {
    auto value = value_pattern(app, element);
    // A control that reports an empty text still yields a present, empty string; none means there
    // was no value to read.
    if (!value) return std::nullopt;
    return value->text;
}

std::optional<std::string> element_name(const App& app, const platform::ElementRef& element) {
    if (!element) return std::nullopt;
    auto name = uia_client_for_thread(app).name(element);
    // The blank test only decides whether there is a name. A name that passes keeps its
    // surrounding spaces.
    if (!name || is_blank(*name)) return std::nullopt;
    return name;
}

bool same_element(const App& app, const platform::ElementRef& a, const platform::ElementRef& b) {
    // Two empty references do not count as the same element.
    if (!a || !b) return false;
    return uia_client_for_thread(app).same_element(a, b);
}

std::string control_type_name(const App& app, const platform::ElementRef& element) {
    if (!element) return "";
    return std::string(role_type_name(uia_client_for_thread(app).role(element)));
}

ControlKind control_kind_at(const App& app, double x, double y) {
    auto element = element_at_point(app, x, y);
    if (!element) return {};
    const ElementRole role = uia_client_for_thread(app).role(element);
    // A Document counts as a text box here even when it is read-only; text_box_at is stricter and
    // reads its value.
    if (role == ElementRole::Edit || role == ElementRole::Document) return {ControlKind::Kind::TextBox, ""};
    if (is_clickable(role)) return {ControlKind::Kind::Clickable, std::string(role_type_name(role))};
    return {};
}

platform::ElementRef text_box_at(const App& app, double x, double y, std::uint32_t pid) {
    auto& tree = uia_client_for_thread(app);
    auto element = element_at_point(app, x, y);
    // Tested before the climb, so a point covered by another process's window gives nothing.
    if (!element || tree.process_id(element) != pid) return nullptr;
    for (int step = 0; step <= ancestors_searched && element; ++step) {
        const ElementRole role = tree.role(element);
        if (role == ElementRole::Edit) return element;
        if (role == ElementRole::Document) {
            auto value = tree.value(element);
            // A Document that is read-only or has no value does not end the search; the climb goes
            // on to its parent.
            if (value && !value->read_only) return element;
        } else if (is_clickable(role)) {
            // Stops a point on a button's inner label from climbing past the button to a text box
            // that encloses it.
            return nullptr;
        }
        // Step 0 is the element hit and step 3 its third ancestor, so a further parent would be
        // fetched but never examined.
        if (step == ancestors_searched) break;
        element = tree.parent(element);
    }
    return nullptr;
}

platform::ElementRef find_first_descendant(const App& app, const platform::ElementRef& element,
                                           const platform::ElementQuery& query) {
    if (!element) return nullptr;
    return uia_client_for_thread(app).find_first(element, query);
}

std::optional<std::vector<platform::ElementRef>> find_all_descendants(const App& app,
                                                                      const platform::ElementRef& element,
                                                                      const platform::ElementQuery& query) {
    if (!element) return std::nullopt;
    return uia_client_for_thread(app).find_all(element, query);
}

platform::ElementRef tree_parent(const App& app, const platform::ElementRef& element) {
    if (!element) return nullptr;
    return uia_client_for_thread(app).parent(element);
}

std::string element_props(const App& app, const platform::ElementRef& element) {
    auto& tree = uia_client_for_thread(app);
    std::string type = control_type_name(app, element);
    // A role without a name shows its code, so code 7 prints as "type7"; a missing element or
    // unreadable code prints "type0".
    if (type.empty()) type = fmt::format("type{}", element ? tree.role_code(element).value_or(0) : 0);

    // Stays "?" when the element gives no value, which keeps "unknown" distinct from a read-only
    // "no".
    std::string writable = "?";
    std::string at = "-";
    std::string id, class_name, framework;
    if (element) {
        id = tree.automation_id(element).value_or("");
        class_name = tree.class_name(element).value_or("");
        framework = tree.framework_id(element).value_or("");
        if (auto value = tree.value(element)) writable = value->read_only ? "no" : "yes";
        if (auto rect = element_rect(app, element)) at = rect_text(*rect);
    }
    return fmt::format("{} id={} class={} name={} writable={} at {} fw={}", log_scrub(type), log_scrub(id),
                       log_scrub(class_name), safe_label(element_name(app, element).value_or("")), writable, at,
                       log_scrub(framework));
}

std::string kind_log_text(const ControlKind& kind) {
    switch (kind.kind) {
        case ControlKind::Kind::TextBox: return "text";
        case ControlKind::Kind::Clickable: return log_scrub(kind.type_name);
        case ControlKind::Kind::Unknown: return "unknown control";
    }
    // Reached only if kind holds a value outside the enumerators.
    return "unknown control";
}

}  // namespace tavo
