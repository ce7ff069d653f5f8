#include "platform/x11/atspi_tree.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>

#include "platform/x11/atspi_service.h"

namespace platform::x11 {
namespace {

using namespace std::chrono_literals;

// How long a caller waits for one answer, and for a search through a whole window.
constexpr auto answer_wait = 3000ms;
constexpr auto search_wait = 8000ms;
// Bounds for walking trees that do not offer searching themselves, and for descending to the
// element under a point.
constexpr std::size_t walk_limit = 5000;
constexpr int point_depth_limit = 64;
constexpr gint children_limit = 2000;
// A frame whose extents differ from the window's by no more than this (summed over the four
// values) is the window's frame even when its title differs.
constexpr double frame_tolerance = 16;

// One element of another application, read only on the service thread.
class AtspiElement final : public AccessibleElement {
public:
    // Takes over one reference.
    AtspiElement(AtspiAccessible* accessible, std::uint32_t pid) : accessible_(accessible), pid_(pid) {}
    ~AtspiElement() override {
        AtspiService::instance().post([accessible = accessible_] { g_object_unref(accessible); });
    }
    AtspiAccessible* accessible() const { return accessible_; }
    std::uint32_t pid() const { return pid_; }

private:
    AtspiAccessible* accessible_;
    std::uint32_t pid_;
};

const AtspiElement* atspi_of(const ElementRef& element) { return dynamic_cast<const AtspiElement*>(element.get()); }

// Wraps an owned reference (null stays null).
ElementRef wrap(AtspiAccessible* owned, std::uint32_t pid) {
    if (!owned) return nullptr;
    return std::make_shared<AtspiElement>(owned, pid);
}

std::string take_text(gchar* text) {
    if (!text) return {};
    std::string out(text);
    g_free(text);
    return out;
}

std::uint32_t process_of(AtspiAccessible* accessible) {
    GError* error = nullptr;
    const guint pid = atspi_accessible_get_process_id(accessible, &error);
    if (!error) return pid;
    g_clear_error(&error);
    return 0;
}

AtspiRole raw_role(AtspiAccessible* accessible) {
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(accessible, &error);
    if (error) {
        g_clear_error(&error);
        return ATSPI_ROLE_INVALID;
    }
    return role;
}

// Each of our roles with the toolkit roles that stand for it.
struct RoleRow {
    ElementRole role;
    std::vector<AtspiRole> atspi;
};

const std::vector<RoleRow>& role_table() {
    static const std::vector<RoleRow> table{
        {ElementRole::Edit, {ATSPI_ROLE_ENTRY, ATSPI_ROLE_PASSWORD_TEXT, ATSPI_ROLE_TEXT, ATSPI_ROLE_EDITBAR}},
        {ElementRole::Document,
         {ATSPI_ROLE_DOCUMENT_FRAME, ATSPI_ROLE_DOCUMENT_TEXT, ATSPI_ROLE_DOCUMENT_WEB, ATSPI_ROLE_DOCUMENT_EMAIL,
          ATSPI_ROLE_DOCUMENT_SPREADSHEET, ATSPI_ROLE_DOCUMENT_PRESENTATION}},
        {ElementRole::Button, {ATSPI_ROLE_PUSH_BUTTON, ATSPI_ROLE_TOGGLE_BUTTON, ATSPI_ROLE_PUSH_BUTTON_MENU}},
        {ElementRole::CheckBox, {ATSPI_ROLE_CHECK_BOX}},
        {ElementRole::RadioButton, {ATSPI_ROLE_RADIO_BUTTON}},
        {ElementRole::MenuItem, {ATSPI_ROLE_MENU_ITEM, ATSPI_ROLE_CHECK_MENU_ITEM, ATSPI_ROLE_RADIO_MENU_ITEM}},
        {ElementRole::Hyperlink, {ATSPI_ROLE_LINK}},
        {ElementRole::TabItem, {ATSPI_ROLE_PAGE_TAB}},
        {ElementRole::ComboBox, {ATSPI_ROLE_COMBO_BOX}},
        {ElementRole::ListItem, {ATSPI_ROLE_LIST_ITEM}},
        {ElementRole::TreeItem, {ATSPI_ROLE_TREE_ITEM}},
        {ElementRole::TableCell, {ATSPI_ROLE_TABLE_CELL}},
        {ElementRole::Label, {ATSPI_ROLE_LABEL, ATSPI_ROLE_STATIC}},
        {ElementRole::Window, {ATSPI_ROLE_FRAME, ATSPI_ROLE_WINDOW, ATSPI_ROLE_DIALOG, ATSPI_ROLE_INTERNAL_FRAME}},
        {ElementRole::Pane, {ATSPI_ROLE_PANEL, ATSPI_ROLE_SCROLL_PANE, ATSPI_ROLE_SPLIT_PANE, ATSPI_ROLE_VIEWPORT,
                             ATSPI_ROLE_FILLER}},
        {ElementRole::Group, {ATSPI_ROLE_GROUPING, ATSPI_ROLE_SECTION, ATSPI_ROLE_FORM, ATSPI_ROLE_LANDMARK}},
        {ElementRole::Custom, {ATSPI_ROLE_UNKNOWN, ATSPI_ROLE_EXTENDED}},
    };
    return table;
}

ElementRole role_of(AtspiRole role) {
    for (const RoleRow& row : role_table())
        if (std::find(row.atspi.begin(), row.atspi.end(), role) != row.atspi.end()) return row.role;
    return ElementRole::Other;
}

// The toolkit roles that stand for each of ours.
std::vector<AtspiRole> roles_for(ElementRole role) {
    for (const RoleRow& row : role_table())
        if (row.role == role) return row.atspi;
    return {};
}

// Layout containers that the control view passes over.
bool is_structural(AtspiRole role) {
    return role == ATSPI_ROLE_FILLER || role == ATSPI_ROLE_REDUNDANT_OBJECT || role == ATSPI_ROLE_UNKNOWN ||
           role == ATSPI_ROLE_INVALID;
}

bool has_state(AtspiAccessible* accessible, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
    if (!states) return false;
    const bool found = atspi_state_set_contains(states, state);
    g_object_unref(states);
    return found;
}

std::optional<ScreenRect> extents_of(AtspiAccessible* accessible) {
    AtspiComponent* component = atspi_accessible_get_component_iface(accessible);
    if (!component) return std::nullopt;
    GError* error = nullptr;
    AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
    g_object_unref(component);
    g_clear_error(&error);
    if (!rect) return std::nullopt;
    ScreenRect out{static_cast<double>(rect->x), static_cast<double>(rect->y), static_cast<double>(rect->width),
                   static_cast<double>(rect->height)};
    g_free(rect);
    return out;
}

std::vector<AtspiAccessible*> children_of(AtspiAccessible* accessible) {
    std::vector<AtspiAccessible*> out;
    GError* error = nullptr;
    const gint count = std::min(atspi_accessible_get_child_count(accessible, &error), children_limit);
    g_clear_error(&error);
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(accessible, i, &error);
        g_clear_error(&error);
        if (child) out.push_back(child);
    }
    return out;
}

void unref_all(std::vector<AtspiAccessible*>& accessibles) {
    for (AtspiAccessible* accessible : accessibles) g_object_unref(accessible);
    accessibles.clear();
}

// The application roots of a process (a process may have more than one connection).
std::vector<AtspiAccessible*> applications_of(std::uint32_t pid) {
    auto& service = AtspiService::instance();
    service.pin_known_applications();
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return {};
    std::vector<AtspiAccessible*> apps = children_of(desktop);
    g_object_unref(desktop);
    std::vector<AtspiAccessible*> mine;
    for (AtspiAccessible* app : apps) {
        service.pin(app);
        if (process_of(app) == pid) {
            mine.push_back(app);
        } else {
            g_object_unref(app);
        }
    }
    return mine;
}

double distance(const ScreenRect& a, const ScreenRect& b) {
    return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.width - b.width) + std::abs(a.height - b.height);
}

// The frame of a window: among the top-level elements of the window's process, the one with
// the window's title and extents (title first, then the nearest extents).
AtspiAccessible* frame_of(std::uint32_t pid, const WindowAttributes& window) {
    std::vector<AtspiAccessible*> apps = applications_of(pid);
    AtspiAccessible* best = nullptr;
    bool best_named = false;
    double best_distance = std::numeric_limits<double>::infinity();
    for (AtspiAccessible* app : apps) {
        for (AtspiAccessible* frame : children_of(app)) {
            GError* error = nullptr;
            const std::string name = take_text(atspi_accessible_get_name(frame, &error));
            g_clear_error(&error);
            const bool named = !window.title.empty() && name == window.title;
            auto extents = extents_of(frame);
            const double apart = (extents && window.rect) ? distance(*extents, *window.rect)
                                                          : std::numeric_limits<double>::infinity();
            const bool better = (named && !best_named) || (named == best_named && apart < best_distance);
            if ((named || apart <= frame_tolerance) && better) {
                if (best) g_object_unref(best);
                best = frame;
                best_named = named;
                best_distance = apart;
            } else {
                g_object_unref(frame);
            }
        }
    }
    unref_all(apps);
    return best;
}

std::optional<std::string> automation_id_of(AtspiAccessible* accessible) {
    GError* error = nullptr;
    gchar* id = atspi_accessible_get_accessible_id(accessible, &error);
    if (error) {
        g_clear_error(&error);
        g_free(id);
        return std::nullopt;
    }
    return take_text(id);
}

bool matches(AtspiAccessible* accessible, const ElementQuery& query) {
    if (!query.roles.empty()) {
        const ElementRole role = role_of(raw_role(accessible));
        if (std::find(query.roles.begin(), query.roles.end(), role) == query.roles.end()) return false;
    }
    if (query.automation_id && automation_id_of(accessible) != query.automation_id) return false;
    if (query.name) {
        GError* error = nullptr;
        gchar* name = atspi_accessible_get_name(accessible, &error);
        g_clear_error(&error);
        if (take_text(name) != *query.name) return false;
    }
    return true;
}

// The application's own search, in tree order; none when it offers none.
std::optional<std::vector<AtspiAccessible*>> collection_search(AtspiAccessible* root, const std::vector<AtspiRole>& roles,
                                                               const std::vector<AtspiStateType>& states, gint count) {
    AtspiCollection* collection = atspi_accessible_get_collection_iface(root);
    if (!collection) return std::nullopt;
    GArray* role_array = g_array_new(FALSE, FALSE, sizeof(gint));
    for (AtspiRole role : roles) {
        const gint value = role;
        g_array_append_val(role_array, value);
    }
    GArray* state_array = g_array_new(FALSE, FALSE, sizeof(gint));
    for (AtspiStateType state : states) {
        const gint value = state;
        g_array_append_val(state_array, value);
    }
    AtspiStateSet* state_set = atspi_state_set_new(state_array);
    AtspiMatchRule* rule = atspi_match_rule_new(state_set, ATSPI_Collection_MATCH_ALL, nullptr,
                                                ATSPI_Collection_MATCH_ALL, roles.empty() ? nullptr : role_array,
                                                roles.empty() ? ATSPI_Collection_MATCH_ALL : ATSPI_Collection_MATCH_ANY,
                                                nullptr, ATSPI_Collection_MATCH_ALL, FALSE);
    GError* error = nullptr;
    GArray* found = atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, count, TRUE,
                                                 &error);
    g_object_unref(rule);
    g_object_unref(state_set);
    g_array_free(state_array, TRUE);
    g_array_free(role_array, TRUE);
    g_object_unref(collection);
    if (error || !found) {
        g_clear_error(&error);
        if (found) g_array_free(found, TRUE);
        return std::nullopt;
    }
    std::vector<AtspiAccessible*> out;
    for (guint i = 0; i < found->len; ++i) {
        auto* accessible = g_array_index(found, AtspiAccessible*, i);
        if (accessible == root) {
            g_object_unref(accessible);
        } else if (accessible) {
            out.push_back(accessible);
        }
    }
    g_array_free(found, TRUE);
    return out;
}

// A walk below `root` in tree order, for applications without their own search; `keep` says
// which elements to take, `descend` into which to look further.
template <class Keep, class Descend>
std::vector<AtspiAccessible*> walk(AtspiAccessible* root, std::size_t wanted, Keep keep, Descend descend) {
    std::vector<AtspiAccessible*> found;
    std::vector<AtspiAccessible*> stack;  // the next element to visit is at the back
    auto push_children = [&](AtspiAccessible* parent) {
        std::vector<AtspiAccessible*> children = children_of(parent);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    };
    push_children(root);
    std::size_t visited = 0;
    while (!stack.empty() && visited < walk_limit && (wanted == 0 || found.size() < wanted)) {
        AtspiAccessible* at = stack.back();
        stack.pop_back();
        ++visited;
        if (descend(at)) push_children(at);
        if (keep(at)) {
            found.push_back(at);
        } else {
            g_object_unref(at);
        }
    }
    for (AtspiAccessible* left : stack) g_object_unref(left);
    return found;
}

std::vector<AtspiAccessible*> search(AtspiAccessible* root, const ElementQuery& query, std::size_t wanted) {
    std::vector<AtspiRole> roles;
    for (ElementRole role : query.roles) {
        for (AtspiRole raw : roles_for(role)) roles.push_back(raw);
    }
    // A query for roles that have no toolkit role of ours matches nothing.
    if (!query.roles.empty() && roles.empty()) return {};
    // Match rules cannot test names, so a name search walks the tree (within its node budget).
    auto listed = query.name ? std::nullopt
                             : collection_search(root, roles, {}, query.automation_id ? 0 : static_cast<gint>(wanted));
    if (listed) {
        std::vector<AtspiAccessible*> kept;
        for (AtspiAccessible* accessible : *listed) {
            if ((wanted == 0 || kept.size() < wanted) && matches(accessible, query)) {
                kept.push_back(accessible);
            } else {
                g_object_unref(accessible);
            }
        }
        return kept;
    }
    return walk(root, wanted, [&](AtspiAccessible* at) { return matches(at, query); },
                [](AtspiAccessible*) { return true; });
}

AtspiAccessible* focused_below(AtspiAccessible* frame) {
    if (auto listed = collection_search(frame, {}, {ATSPI_STATE_FOCUSED}, 1)) {
        AtspiAccessible* first = listed->empty() ? nullptr : listed->front();
        for (std::size_t i = 1; i < listed->size(); ++i) g_object_unref((*listed)[i]);
        return first;
    }
    auto found = walk(frame, 1, [](AtspiAccessible* at) { return has_state(at, ATSPI_STATE_FOCUSED); },
                      [](AtspiAccessible* at) { return has_state(at, ATSPI_STATE_SHOWING); });
    return found.empty() ? nullptr : found.front();
}

// The deepest element under a screen point, starting at `top` (whose reference it takes over).
AtspiAccessible* deepest_at(AtspiAccessible* top, std::int32_t x, std::int32_t y) {
    AtspiAccessible* at = top;
    for (int depth = 0; depth < point_depth_limit; ++depth) {
        AtspiComponent* component = atspi_accessible_get_component_iface(at);
        if (!component) break;
        GError* error = nullptr;
        AtspiAccessible* below = atspi_component_get_accessible_at_point(component, x, y, ATSPI_COORD_TYPE_SCREEN, &error);
        g_object_unref(component);
        g_clear_error(&error);
        if (!below || below == at) {
            if (below) g_object_unref(below);
            break;
        }
        g_object_unref(at);
        at = below;
    }
    return at;
}

std::optional<ElementValue> value_of(AtspiAccessible* accessible) {
    ElementValue value;
    GError* error = nullptr;
    if (AtspiText* text = atspi_accessible_get_text_iface(accessible)) {
        const gint count = atspi_text_get_character_count(text, &error);
        if (!error) value.text = take_text(atspi_text_get_text(text, 0, count, &error));
        g_object_unref(text);
        if (error) {
            g_clear_error(&error);
            return std::nullopt;
        }
    } else if (AtspiValue* number = atspi_accessible_get_value_iface(accessible)) {
        const gdouble current = atspi_value_get_current_value(number, &error);
        g_object_unref(number);
        if (error) {
            g_clear_error(&error);
            return std::nullopt;
        }
        value.text = fmt::format("{}", current);
    } else {
        return std::nullopt;
    }
    AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
    if (!states) return std::nullopt;
    value.read_only = !atspi_state_set_contains(states, ATSPI_STATE_EDITABLE) ||
                      atspi_state_set_contains(states, ATSPI_STATE_READ_ONLY);
    g_object_unref(states);
    return value;
}

std::optional<EditTraits> edit_traits_of(AtspiAccessible* accessible) {
    AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
    if (!states) return std::nullopt;
    EditTraits traits;
    traits.editable = atspi_state_set_contains(states, ATSPI_STATE_EDITABLE);
    traits.read_only = atspi_state_set_contains(states, ATSPI_STATE_READ_ONLY);
    g_object_unref(states);
    if (AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(accessible)) {
        traits.editable_text = true;
        g_object_unref(editable);
    }
    if (AtspiText* text = atspi_accessible_get_text_iface(accessible)) {
        traits.text = true;
        g_object_unref(text);
    }
    const AtspiRole role = raw_role(accessible);
    traits.entry = role == ATSPI_ROLE_ENTRY || role == ATSPI_ROLE_PASSWORD_TEXT;
    traits.terminal = role == ATSPI_ROLE_TERMINAL;
    return traits;
}

// Runs `read` on the service thread with the element's accessible; none when the element is
// not ours, the service is down or the deadline passed.
template <class R, class Read>
std::optional<R> read_element(const ElementRef& element, std::chrono::milliseconds deadline, Read read) {
    const AtspiElement* atspi = atspi_of(element);
    if (!atspi) return std::nullopt;
    AtspiAccessible* accessible = atspi->accessible();
    // The element keeps its accessible alive until the request has run or was dropped.
    auto hold = element;
    auto answer = AtspiService::instance().call<std::optional<R>>(deadline, [hold, accessible, read]() -> std::optional<R> {
        auto& service = AtspiService::instance();
        if (!service.ready()) return std::nullopt;
        service.pin(accessible);
        return read(accessible);
    });
    if (!answer) return std::nullopt;
    return *answer;
}

}  // namespace

AtspiTree::AtspiTree(Framework* framework, Windows& windows, Processes& processes)
    : framework_(framework), windows_(windows), own_pid_(processes.own_process_id()) {}

bool AtspiTree::may_wait() const { return !framework_ || !framework_->is_main_thread(); }

std::optional<AtspiTree::Target> AtspiTree::foreign_window(WindowId window) {
    if (window == 0) return std::nullopt;
    auto attributes = windows_.window_attributes(window);
    if (!attributes || attributes->pid == 0 || attributes->pid == own_pid_) return std::nullopt;
    return Target{window, *attributes};
}

std::optional<AtspiTree::Target> AtspiTree::window_at(std::int32_t x, std::int32_t y) {
    for (WindowId window : windows_.top_level_windows()) {
        auto attributes = windows_.window_attributes(window);
        if (!attributes || !attributes->visible || attributes->minimised || attributes->cloaked || !attributes->rect)
            continue;
        const ScreenRect& r = *attributes->rect;
        if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height) {
            if (attributes->pid == 0 || attributes->pid == own_pid_) return std::nullopt;
            return Target{window, *attributes};
        }
    }
    return std::nullopt;
}

ElementRef AtspiTree::element_of_window(WindowId window) {
    if (!may_wait()) return nullptr;
    auto target = foreign_window(window);
    if (!target) return nullptr;
    auto found = AtspiService::instance().call<ElementRef>(answer_wait, [target = *target]() -> ElementRef {
        if (!AtspiService::instance().ready()) return nullptr;
        return wrap(frame_of(target.attributes.pid, target.attributes), target.attributes.pid);
    });
    return found.value_or(nullptr);
}

ElementRef AtspiTree::element_at_point(std::int32_t x, std::int32_t y) {
    if (!may_wait()) return nullptr;
    auto target = window_at(x, y);
    if (!target) return nullptr;
    auto found = AtspiService::instance().call<ElementRef>(answer_wait, [target = *target, x, y]() -> ElementRef {
        if (!AtspiService::instance().ready()) return nullptr;
        AtspiAccessible* frame = frame_of(target.attributes.pid, target.attributes);
        if (!frame) return nullptr;
        return wrap(deepest_at(frame, x, y), target.attributes.pid);
    });
    return found.value_or(nullptr);
}

ElementRef AtspiTree::focused_element() {
    if (!may_wait()) return nullptr;
    auto front = windows_.foreground_window();
    if (!front) return nullptr;
    auto target = foreign_window(*front);
    if (!target) return nullptr;
    auto found = AtspiService::instance().call<ElementRef>(search_wait, [target = *target]() -> ElementRef {
        auto& service = AtspiService::instance();
        if (!service.ready()) return nullptr;
        const std::uint32_t pid = target.attributes.pid;
        // A focus event of the same process that still holds: no search needed. Its cached
        // states are dropped first, so the fill's 50 ms polls see a focus that moved on. An
        // open menu's item never carries the focused state; its event alone says it has the
        // focus, for as long as it is shown.
        if (AtspiAccessible* hint = service.last_focused(); hint && service.last_focused_pid() == pid) {
            atspi_accessible_clear_cache(hint);
            if (!has_state(hint, ATSPI_STATE_DEFUNCT) &&
                (has_state(hint, ATSPI_STATE_FOCUSED) ||
                 (role_of(raw_role(hint)) == ElementRole::MenuItem && has_state(hint, ATSPI_STATE_SHOWING))))
                return wrap(static_cast<AtspiAccessible*>(g_object_ref(hint)), pid);
        }
        AtspiAccessible* frame = frame_of(pid, target.attributes);
        if (!frame) return nullptr;
        AtspiAccessible* focused = focused_below(frame);
        g_object_unref(frame);
        return wrap(focused, pid);
    });
    return found.value_or(nullptr);
}

ElementRef AtspiTree::find_first(const ElementRef& root, const ElementQuery& query) {
    if (!may_wait()) return nullptr;
    const AtspiElement* atspi = atspi_of(root);
    if (!atspi) return nullptr;
    const std::uint32_t pid = atspi->pid();
    auto found = read_element<ElementRef>(root, search_wait, [query, pid](AtspiAccessible* accessible) {
        auto hits = search(accessible, query, 1);
        return std::optional<ElementRef>(hits.empty() ? nullptr : wrap(hits.front(), pid));
    });
    return found.value_or(nullptr);
}

std::optional<std::vector<ElementRef>> AtspiTree::find_all(const ElementRef& root, const ElementQuery& query) {
    if (!may_wait()) return std::nullopt;
    const AtspiElement* atspi = atspi_of(root);
    if (!atspi) return std::nullopt;
    const std::uint32_t pid = atspi->pid();
    return read_element<std::vector<ElementRef>>(root, search_wait, [query, pid](AtspiAccessible* accessible) {
        std::vector<ElementRef> out;
        for (AtspiAccessible* hit : search(accessible, query, 0)) out.push_back(wrap(hit, pid));
        return std::optional<std::vector<ElementRef>>(std::move(out));
    });
}

ElementRef AtspiTree::parent(const ElementRef& element) {
    if (!may_wait()) return nullptr;
    const AtspiElement* atspi = atspi_of(element);
    if (!atspi) return nullptr;
    const std::uint32_t pid = atspi->pid();
    auto found = read_element<ElementRef>(element, answer_wait, [pid](AtspiAccessible* accessible) {
        GError* error = nullptr;
        AtspiAccessible* up = atspi_accessible_get_parent(accessible, &error);
        g_clear_error(&error);
        for (int depth = 0; up && depth < point_depth_limit; ++depth) {
            const AtspiRole role = raw_role(up);
            // Above the top-level frame there is only the application, which is no control.
            if (role == ATSPI_ROLE_APPLICATION || role == ATSPI_ROLE_DESKTOP_FRAME) {
                g_object_unref(up);
                up = nullptr;
                break;
            }
            if (!is_structural(role)) break;
            AtspiAccessible* next = atspi_accessible_get_parent(up, &error);
            g_clear_error(&error);
            g_object_unref(up);
            up = next;
        }
        return std::optional<ElementRef>(wrap(up, pid));
    });
    return found.value_or(nullptr);
}

std::vector<ElementRef> AtspiTree::children(const ElementRef& element) {
    if (!may_wait()) return {};
    const AtspiElement* atspi = atspi_of(element);
    if (!atspi) return {};
    const std::uint32_t pid = atspi->pid();
    auto found = read_element<std::vector<ElementRef>>(element, answer_wait, [pid](AtspiAccessible* accessible) {
        std::vector<ElementRef> out;
        for (AtspiAccessible* child : children_of(accessible)) out.push_back(wrap(child, pid));
        return std::optional<std::vector<ElementRef>>(std::move(out));
    });
    return found.value_or(std::vector<ElementRef>{});
}

bool AtspiTree::same_element(const ElementRef& a, const ElementRef& b) {
    // libatspi keeps one object per remote element while it is referenced, and both are.
    const AtspiElement* first = atspi_of(a);
    const AtspiElement* second = atspi_of(b);
    return first && second && first->accessible() == second->accessible();
}

ElementRole AtspiTree::role(const ElementRef& element) {
    if (!may_wait()) return ElementRole::Other;
    auto found = read_element<ElementRole>(element, answer_wait, [](AtspiAccessible* accessible) {
        return std::optional<ElementRole>(role_of(raw_role(accessible)));
    });
    return found.value_or(ElementRole::Other);
}

std::optional<std::uint32_t> AtspiTree::role_code(const ElementRef& element) {
    if (!may_wait()) return std::nullopt;
    return read_element<std::uint32_t>(element, answer_wait, [](AtspiAccessible* accessible) -> std::optional<std::uint32_t> {
        const AtspiRole role = raw_role(accessible);
        if (role == ATSPI_ROLE_INVALID) return std::nullopt;
        return static_cast<std::uint32_t>(role);
    });
}

std::optional<std::string> AtspiTree::name(const ElementRef& element) {
    if (!may_wait()) return std::nullopt;
    return read_element<std::string>(element, answer_wait, [](AtspiAccessible* accessible) -> std::optional<std::string> {
        GError* error = nullptr;
        gchar* name = atspi_accessible_get_name(accessible, &error);
        if (error) {
            g_clear_error(&error);
            g_free(name);
            return std::nullopt;
        }
        return take_text(name);
    });
}

std::optional<std::string> AtspiTree::automation_id(const ElementRef& element) {
    if (!may_wait()) return std::nullopt;
    return read_element<std::string>(element, answer_wait, automation_id_of);
}

std::optional<std::string> AtspiTree::class_name(const ElementRef& element) {
    if (!may_wait()) return std::nullopt;
    return read_element<std::string>(element, answer_wait, [](AtspiAccessible* accessible) -> std::optional<std::string> {
        GError* error = nullptr;
        GHashTable* attributes = atspi_accessible_get_attributes(accessible, &error);
        g_clear_error(&error);
        if (!attributes) return std::nullopt;
        std::optional<std::string> out;
        if (auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, "class"))) out = value;
        g_hash_table_unref(attributes);
        return out;
    });
}

std::optional<std::string> AtspiTree::framework_id(const ElementRef& element) {
    if (!may_wait()) return std::nullopt;
    return read_element<std::string>(element, answer_wait, [](AtspiAccessible* accessible) -> std::optional<std::string> {
        GError* error = nullptr;
        gchar* toolkit = atspi_accessible_get_toolkit_name(accessible, &error);
        if (error) {
            g_clear_error(&error);
            g_free(toolkit);
            return std::nullopt;
        }
        return take_text(toolkit);
    });
}

std::optional<std::uint32_t> AtspiTree::process_id(const ElementRef& element) {
    const AtspiElement* atspi = atspi_of(element);
    if (!atspi) return std::nullopt;
    return atspi->pid();
}

std::optional<ScreenRect> AtspiTree::rect(const ElementRef& element) {
    if (!may_wait()) return std::nullopt;
    return read_element<ScreenRect>(element, answer_wait, extents_of);
}

std::optional<ElementValue> AtspiTree::value(const ElementRef& element) {
    if (!may_wait()) return std::nullopt;
    return read_element<ElementValue>(element, answer_wait, value_of);
}

std::optional<bool> AtspiTree::showing(const ElementRef& element) {
    if (!may_wait()) return std::nullopt;
    return read_element<bool>(element, answer_wait, [](AtspiAccessible* accessible) -> std::optional<bool> {
        AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
        if (!states) return std::nullopt;
        const bool shown = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
        g_object_unref(states);
        return shown;
    });
}

std::optional<EditTraits> AtspiTree::edit_traits(const ElementRef& element) {
    if (!may_wait()) return std::nullopt;
    return read_element<EditTraits>(element, answer_wait, edit_traits_of);
}

std::optional<bool> AtspiTree::expanded(const ElementRef& element) {
    if (!may_wait()) return std::nullopt;
    return read_element<bool>(element, answer_wait, [](AtspiAccessible* accessible) -> std::optional<bool> {
        AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
        if (!states) return std::nullopt;
        std::optional<bool> out;
        if (atspi_state_set_contains(states, ATSPI_STATE_EXPANDABLE))
            out = atspi_state_set_contains(states, ATSPI_STATE_EXPANDED);
        g_object_unref(states);
        return out;
    });
}

bool AtspiTree::expand(const ElementRef& element) { return expand_or_collapse(element, true); }

bool AtspiTree::collapse(const ElementRef& element) { return expand_or_collapse(element, false); }

bool AtspiTree::expand_or_collapse(const ElementRef& element, bool expand) {
    if (!may_wait()) return false;
    auto done = read_element<bool>(element, answer_wait, [expand](AtspiAccessible* accessible) -> std::optional<bool> {
        AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
        if (!states) return false;
        const bool expandable = atspi_state_set_contains(states, ATSPI_STATE_EXPANDABLE);
        const bool expanded = atspi_state_set_contains(states, ATSPI_STATE_EXPANDED);
        g_object_unref(states);
        if (!expandable) return false;
        if (expanded == expand) return true;
        AtspiAction* action = atspi_accessible_get_action_iface(accessible);
        if (!action) return false;
        // Toolkits name the action differently; the first that says what we want wins.
        static constexpr std::array<std::string_view, 7> expanding = {
            "expand", "expand or contract", "expand or collapse", "toggle", "open", "click", "press"};
        static constexpr std::array<std::string_view, 7> collapsing = {
            "collapse", "expand or contract", "expand or collapse", "toggle", "close", "click", "press"};
        const auto& wanted = expand ? expanding : collapsing;
        GError* error = nullptr;
        const gint count = atspi_action_get_n_actions(action, &error);
        g_clear_error(&error);
        std::optional<gint> chosen;
        std::size_t rank = wanted.size();
        for (gint i = 0; i < count; ++i) {
            const std::string name = take_text(atspi_action_get_action_name(action, i, &error));
            g_clear_error(&error);
            for (std::size_t r = 0; r < rank; ++r) {
                if (name == wanted[r]) {
                    chosen = i;
                    rank = r;
                    break;
                }
            }
        }
        bool taken = false;
        if (chosen) {
            taken = atspi_action_do_action(action, *chosen, &error);
            g_clear_error(&error);
        }
        g_object_unref(action);
        return taken;
    });
    return done.value_or(false);
}

}  // namespace platform::x11
