/*
 * Reads controls from the accessibility tree into ElementInfo records and ties recorded steps to
 * live controls. The lookups by point, by focus and by name map a role to a kind and normally let
 * element_info supply name, container and rectangle, so their records can be compared field by
 * field. An anchor's index is a position among controls alike in name, kind and container:
 * anchor_index works it out and match_anchor reads it back, which holds only while both filter
 * alike and keep the order of find_elements_by_name. Points are stored as fractions of a control,
 * so they still apply when its size changes.
 */
#include "assist/controls.h"

#include <algorithm>
#include <cmath>

#include "assist/assist_session.h"
#include "emr/fill_text.h"
#include "emr/ui_automation.h"
#include "platform/pixel_rounding.h"

namespace tavo::assist {
namespace {

using platform::ElementRef;
using platform::ElementRole;

constexpr int container_ancestors = 12;
constexpr std::size_t container_max_chars = 120;
constexpr int label_ancestors = 3;
constexpr int kind_ancestors = 3;
// A cap on the matches examined, counted before the filters, because each match can cost several
// tree requests.
constexpr std::size_t name_matches_looked_at = 32;
constexpr double edge_margin = 4;
constexpr double same_rect_tolerance = 2;

bool is_container(ElementRole role) {
    return role == ElementRole::Window || role == ElementRole::Pane || role == ElementRole::Group ||
           role == ElementRole::Custom;
}

std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }

// The centre must lie more than 4 pixels in from each window edge: in a window that starts at x =
// 0, a centre at 4 is out and one at 5 is in.
bool centre_inside(const WindowRect& rect, const WindowRect& window) {
    const double cx = rect.x + rect.width / 2;
    const double cy = rect.y + rect.height / 2;
    return window.x + edge_margin < cx && cx < window.x + window.width - edge_margin && window.y + edge_margin < cy &&
           cy < window.y + window.height - edge_margin;
}

// The GTK combo box whose closed form shows this unnamed toggle button, when there is one.
ElementRef combo_under_button(const App& app, const WindowRect& button) {
    auto& tree = uia_client_for_thread(app);
    ElementRef at = tree.element_at_point(platform::to_int32(button.x + button.width / 2),
                                          platform::to_int32(button.y + button.height / 2));
    for (int i = 0; at && i <= kind_ancestors; ++i, at = tree.parent(at))
        if (tree.role(at) == ElementRole::ComboBox) return at;
    return nullptr;
}

// Not a number counts as the middle.
platform::ElementQuery of_role(ElementRole role) {
    platform::ElementQuery query;
    query.roles = {role};
    return query;
}

platform::ElementQuery named(const std::string& name) {
    platform::ElementQuery query;
    query.name = name;
    return query;
}

// std::clamp gives no usable answer for NaN, so that case is tested first.
double clamp01(double value) { return std::isnan(value) ? 0.5 : std::clamp(value, 0.0, 1.0); }

}  // namespace

// Document counts as text like Edit, so an editing area with that role can be typed into. Roles
// not listed become Other, which click_control refuses.
ControlKind control_kind_of(ElementRole role) {
    switch (role) {
        case ElementRole::Edit:
        case ElementRole::Document: return ControlKind::Text;
        case ElementRole::ComboBox: return ControlKind::Select;
        case ElementRole::Button:
        case ElementRole::Hyperlink:
        case ElementRole::MenuItem:
        case ElementRole::TabItem:
        case ElementRole::ListItem:
        case ElementRole::CheckBox:
        case ElementRole::RadioButton: return ControlKind::Button;
        default: return ControlKind::Other;
    }
}

// An unreadable name or an empty rectangle gives none, but a blank name is kept as an empty string
// so that callers can look for a better one.
std::optional<ElementInfo> element_info(const App& app, const ElementRef& element, ControlKind kind) {
    if (!element) return std::nullopt;
    auto& tree = uia_client_for_thread(app);
    auto name = tree.name(element);
    if (!name) return std::nullopt;
    auto rect = tree.rect(element);
    if (!rect || rect->width <= 0 || rect->height <= 0) return std::nullopt;
    return ElementInfo{trimmed(*name), element_container(app, element), *rect, kind};
}

std::optional<std::string> element_container(const App& app, const ElementRef& element) {
    auto& tree = uia_client_for_thread(app);
    ElementRef at = element;
    for (int i = 0; i < container_ancestors; ++i) {
        ElementRef up = tree.parent(at);
        if (!up) return std::nullopt;
        const ElementRole role = tree.role(up);
        // Going above the page would name a control after the browser around it, so the search
        // ends here.
        if (role == ElementRole::Document) return std::nullopt;
        // The top-level frame (its parent is the application) is the window itself, no container.
        if (!tree.parent(up)) return std::nullopt;
        if (is_container(role)) {
            auto name = tree.name(up);
            if (!name) return std::nullopt;
            // The cut counts code points, not bytes, so it cannot split a UTF-8 sequence. A blank
            // name does not end the search; the next ancestor is tried.
            std::u32string text(trim_white_space(std::u32string_view(to_code_points(*name))));
            if (!text.empty()) return to_utf8(std::u32string_view(text).substr(0, container_max_chars));
        }
        at = up;
    }
    return std::nullopt;
}

std::optional<std::string> text_child_name(const App& app, const ElementRef& element) {
    auto& tree = uia_client_for_thread(app);
    ElementRef label = tree.find_first(element, of_role(ElementRole::Label));
    if (!label) return std::nullopt;
    auto name = tree.name(label);
    if (!name || is_blank(*name)) return std::nullopt;
    return trimmed(*name);
}

std::optional<std::string> element_label(const App& app, const std::optional<std::string>& given,
                                         const ElementRef& element) {
    // A name already found wins; otherwise up to three ancestors are asked. Document, Window and
    // Pane end the climb, because their names describe a whole area and not this control.
    if (given) return given;
    auto& tree = uia_client_for_thread(app);
    ElementRef at = element;
    for (int i = 0; i < label_ancestors; ++i) {
        at = tree.parent(at);
        if (!at) return std::nullopt;
        const ElementRole role = tree.role(at);
        if (role == ElementRole::Document || role == ElementRole::Window || role == ElementRole::Pane)
            return std::nullopt;
        if (auto name = tree.name(at); name && !is_blank(*name)) return trimmed(*name);
    }
    return std::nullopt;
}

std::optional<ElementInfo> element_at_point(const App& app, double x, double y, std::uint32_t pid) {
    auto& tree = uia_client_for_thread(app);
    ElementRef hit = tree.element_at_point(platform::to_int32(x), platform::to_int32(y));
    if (!hit || tree.process_id(hit) != pid) return std::nullopt;
    ElementRef at = hit;
    // A point often hits a text or image inside a button, so the nearest element with a known kind
    // stands for the hit, starting with the hit itself. If that element cannot be read the result
    // is none; the climb does not go on.
    for (int i = 0; at && i <= kind_ancestors; ++i) {
        const ControlKind kind = control_kind_of(tree.role(at));
        if (kind != ControlKind::Other) {
            auto info = element_info(app, at, kind);
            // The control's own label child is tried before the names of its ancestors.
            if (info && info->name.empty())
                info->name = element_label(app, text_child_name(app, at), at).value_or("");
            return info;
        }
        if (i < kind_ancestors) at = tree.parent(at);
    }
    // An empty record, unlike none, lets the caller tell "not a text box, dropdown or button" from
    // "nothing there".
    return ElementInfo{};
}

std::optional<ElementInfo> focused_element_info(const App& app) {
    auto& tree = uia_client_for_thread(app);
    ElementRef focused = tree.focused_element();
    if (!focused) return std::nullopt;
    const ControlKind kind = control_kind_of(tree.role(focused));
    auto info = element_info(app, focused, kind);
    // A closed GTK combo gives its focus to an unnamed inner button outside the combo's subtree.
    if (info && kind == ControlKind::Button && info->name.empty()) {
        // The combo replaces the button only when it can be read itself; otherwise the unnamed
        // button is returned.
        if (ElementRef combo = combo_under_button(app, info->rect))
            if (auto combo_info = element_info(app, combo, ControlKind::Select)) return combo_info;
    }
    return info;
}

std::optional<std::string> focused_value_text(const App& app) {
    auto& tree = uia_client_for_thread(app);
    ElementRef focused = tree.focused_element();
    if (!focused) return std::nullopt;
    auto value = tree.value(focused);
    if (!value) return std::nullopt;
    return value->text;
}

// perform_action lets Enter through only when this is true, so a missing focus or an unknown
// expanded state counts as closed.
bool is_list_open(const App& app) {
    auto& tree = uia_client_for_thread(app);
    ElementRef focused = tree.focused_element();
    if (!focused) return false;
    switch (tree.role(focused)) {
        case ElementRole::ListItem:
        case ElementRole::MenuItem:
        case ElementRole::TreeItem:
        case ElementRole::TableCell: return true;
        case ElementRole::ComboBox: return tree.expanded(focused).value_or(false);
        default: return false;
    }
}

std::optional<std::vector<ElementInfo>> find_elements_by_name(const App& app, const WindowRect& window_rect,
                                                              platform::WindowId window, const std::string& name) {
    auto& tree = uia_client_for_thread(app);
    ElementRef root = tree.element_of_window(window);
    if (!root) return std::nullopt;
    // An EMR in a browser is searched inside its page, never the browser's own toolbar.
    if (ElementRef page = tree.find_first(root, of_role(ElementRole::Document))) root = page;
    auto found = tree.find_all(root, named(name));
    if (!found) return std::nullopt;
    std::vector<ElementInfo> kept;
    ElementRef first_other;
    for (std::size_t i = 0; i < found->size() && i < name_matches_looked_at; ++i) {
        const ElementRef& element = (*found)[i];
        if (tree.showing(element) != true) continue;
        const ControlKind kind = control_kind_of(tree.role(element));
        if (kind == ControlKind::Text) {
            // A read-only box cannot be typed into, so it is dropped; one whose value cannot be
            // read is kept.
            if (auto value = tree.value(element); value && value->read_only) continue;
        }
        if (kind == ControlKind::Other) {
            if (!first_other) first_other = element;
            continue;
        }
        auto info = element_info(app, element, kind);
        if (info && centre_inside(info->rect, window_rect)) kept.push_back(std::move(*info));
    }
    // A plain text or cell may be the only thing that bears the name, so the first one serves when
    // no real control was kept. It is returned as a Button because click_control refuses Other.
    if (kept.empty() && first_other) {
        if (auto rect = tree.rect(first_other); rect && rect->width > 0 && rect->height > 0)
            return std::vector<ElementInfo>{{name, element_container(app, first_other), *rect, ControlKind::Button}};
    }
    return kept;
}

// Steps other than click, type and select give none, as they are not tied to a control.
std::optional<Anchor> step_anchor(const RecipeStep& step) {
    auto anchored = [](const step::Anchored& a) { return Anchor{a.label, a.container, a.index, a.kind}; };
    if (auto* click = std::get_if<step::Click>(&step)) return anchored(*click);
    if (auto* type = std::get_if<step::Type>(&step)) return anchored(*type);
    if (auto* select = std::get_if<step::Select>(&step)) return anchored(*select);
    return std::nullopt;
}

// An anchor without a kind is matched by label alone and its container is ignored. The index
// counts among the elements that pass: with three alike, index 1 is the second; with only one,
// index 1 gives none. Several matches without an index also give none, so an ambiguous match is
// not guessed.
std::optional<ElementInfo> match_anchor(const std::vector<ElementInfo>& elements, const Anchor& anchor) {
    std::vector<const ElementInfo*> candidates;
    for (const ElementInfo& element : elements) {
        if (element.name != anchor.label) continue;
        if (anchor.kind && (element.kind != *anchor.kind || element.container != anchor.container)) continue;
        candidates.push_back(&element);
    }
    if (candidates.size() == 1 && anchor.index.value_or(0) == 0) return *candidates.front();
    if (candidates.size() > 1 && anchor.index && *anchor.index < candidates.size()) return *candidates[*anchor.index];
    return std::nullopt;
}

// Gives 0 when the search fails or finds fewer than two alike, which match_anchor reads as the
// sole candidate. With more, the element is recognised by its rectangle: x, y, width and height
// must each differ by less than 2 pixels, and none is returned when no rectangle fits.
std::optional<std::uint32_t> anchor_index(const AssistSession& session, const ElementInfo& element) {
    auto found = find_elements_by_name(session.app, session.window_rect, session.window, element.name)
                     .value_or(std::vector<ElementInfo>{});
    std::vector<const ElementInfo*> alike;
    for (const ElementInfo& other : found)
        if (other.kind == element.kind && other.container == element.container) alike.push_back(&other);
    if (alike.size() < 2) return 0;
    auto near = [](double a, double b) { return std::abs(a - b) < same_rect_tolerance; };
    for (std::size_t i = 0; i < alike.size(); ++i) {
        const WindowRect& r = alike[i]->rect;
        if (near(r.x, element.rect.x) && near(r.y, element.rect.y) && near(r.width, element.rect.width) &&
            near(r.height, element.rect.height))
            return static_cast<std::uint32_t>(i);
    }
    return std::nullopt;
}

// For a control at x = 100 with width 200, the point x = 150 gives 0.25. Sizes under 1 count as 1
// so that the division holds, and points outside the control are pulled to 0 or 1.
std::pair<double, double> relative_point(const WindowRect& rect, double x, double y) {
    auto fraction = [](double offset, double size) {
        const double f = offset / std::max(size, 1.0);
        return std::isfinite(f) ? clamp01(f) : 0.5;
    };
    return {fraction(x - rect.x, rect.width), fraction(y - rect.y, rect.height)};
}

std::pair<double, double> point_in_element(const WindowRect& rect, double fx, double fy) {
    auto along = [](double start, double size, double f) {
        return start + std::min(std::max(size - 1, 1.0), std::max(size * clamp01(f), 1.0));
    };
    return {along(rect.x, rect.width, fx), along(rect.y, rect.height, fy)};
}

}  // namespace tavo::assist
