#include "fakes/fake_accessibility_tree.h"

#include <algorithm>

namespace fakes {
namespace {

bool contains(const platform::ScreenRect& rect, double x, double y) {
    return x >= rect.x && y >= rect.y && x < rect.x + rect.width && y < rect.y + rect.height;
}

// The deepest element under the point, children before their parent.
FakeElementPtr deepest_at(const FakeElementPtr& element, double x, double y) {
    if (!element->rect || !contains(*element->rect, x, y)) return nullptr;
    for (const auto& child : element->children) {
        if (auto hit = deepest_at(child, x, y)) return hit;
    }
    return element;
}

bool matches(const FakeElement& element, const platform::ElementQuery& query) {
    if (!query.roles.empty() &&
        std::find(query.roles.begin(), query.roles.end(), element.role) == query.roles.end())
        return false;
    if (query.automation_id && element.automation_id != query.automation_id) return false;
    if (query.name && element.name != query.name) return false;
    return true;
}

void collect(const FakeElementPtr& element, const platform::ElementQuery& query,
             std::vector<platform::ElementRef>& found) {
    for (const auto& child : element->children) {
        if (matches(*child, query)) found.push_back(child);
        collect(child, query, found);
    }
}

}  // namespace

FakeElement* FakeAccessibilityTree::readable(const platform::ElementRef& element) {
    ++calls;
    if (unreachable || !element) return nullptr;
    return dynamic_cast<FakeElement*>(element.get());
}

platform::ElementRef FakeAccessibilityTree::element_of_window(platform::WindowId window) {
    ++calls;
    if (unreachable) return nullptr;
    for (const auto& [id, root] : windows) {
        if (id == window) return root;
    }
    return nullptr;
}

platform::ElementRef FakeAccessibilityTree::element_at_point(std::int32_t x, std::int32_t y) {
    ++calls;
    if (unreachable) return nullptr;
    for (const auto& [id, root] : windows) {
        if (auto hit = deepest_at(root, x, y)) return hit;
    }
    return nullptr;
}

platform::ElementRef FakeAccessibilityTree::focused_element() {
    ++calls;
    if (unreachable) return nullptr;
    return focused;
}

platform::ElementRef FakeAccessibilityTree::find_first(const platform::ElementRef& root,
                                                       const platform::ElementQuery& query) {
    auto all = find_all(root, query);
    if (!all || all->empty()) return nullptr;
    return all->front();
}

std::optional<std::vector<platform::ElementRef>> FakeAccessibilityTree::find_all(
    const platform::ElementRef& root, const platform::ElementQuery& query) {
    if (!readable(root)) return std::nullopt;
    std::vector<platform::ElementRef> found;
    collect(std::static_pointer_cast<FakeElement>(root), query, found);
    return found;
}

platform::ElementRef FakeAccessibilityTree::parent(const platform::ElementRef& element) {
    FakeElement* at = readable(element);
    if (!at) return nullptr;
    auto up = at->parent.lock();
    while (up && up->structural) up = up->parent.lock();
    return up;
}

std::vector<platform::ElementRef> FakeAccessibilityTree::children(const platform::ElementRef& element) {
    FakeElement* at = readable(element);
    if (!at) return {};
    return {at->children.begin(), at->children.end()};
}

bool FakeAccessibilityTree::same_element(const platform::ElementRef& a, const platform::ElementRef& b) {
    ++calls;
    if (unreachable || !a || !b) return false;
    return a.get() == b.get();
}

platform::ElementRole FakeAccessibilityTree::role(const platform::ElementRef& element) {
    FakeElement* at = readable(element);
    return at ? at->role : platform::ElementRole::Other;
}

std::optional<std::uint32_t> FakeAccessibilityTree::role_code(const platform::ElementRef& element) {
    FakeElement* at = readable(element);
    if (!at) return std::nullopt;
    return at->role_code;
}

std::optional<std::string> FakeAccessibilityTree::name(const platform::ElementRef& element) {
    FakeElement* at = readable(element);
    return at ? at->name : std::nullopt;
}

std::optional<std::string> FakeAccessibilityTree::automation_id(const platform::ElementRef& element) {
    FakeElement* at = readable(element);
    return at ? at->automation_id : std::nullopt;
}

std::optional<std::string> FakeAccessibilityTree::class_name(const platform::ElementRef& element) {
    FakeElement* at = readable(element);
    return at ? at->class_name : std::nullopt;
}

std::optional<std::string> FakeAccessibilityTree::framework_id(const platform::ElementRef& element) {
    FakeElement* at = readable(element);
    return at ? at->framework_id : std::nullopt;
}

std::optional<std::uint32_t> FakeAccessibilityTree::process_id(const platform::ElementRef& element) {
    FakeElement* at = readable(element);
    if (!at) return std::nullopt;
    return at->pid;
}

std::optional<platform::ScreenRect> FakeAccessibilityTree::rect(const platform::ElementRef& element) {
    FakeElement* at = readable(element);
    return at ? at->rect : std::nullopt;
}

std::optional<platform::ElementValue> FakeAccessibilityTree::value(const platform::ElementRef& element) {
    FakeElement* at = readable(element);
    return at ? at->value : std::nullopt;
}

std::optional<platform::EditTraits> FakeAccessibilityTree::edit_traits(const platform::ElementRef& element) {
    FakeElement* at = readable(element);
    return at ? at->edit : std::nullopt;
}

std::optional<bool> FakeAccessibilityTree::showing(const platform::ElementRef& element) {
    FakeElement* at = readable(element);
    if (!at) return std::nullopt;
    return at->showing;
}

std::optional<bool> FakeAccessibilityTree::expanded(const platform::ElementRef& element) {
    FakeElement* at = readable(element);
    return at ? at->expanded : std::nullopt;
}

bool FakeAccessibilityTree::expand(const platform::ElementRef& element) {
    FakeElement* at = readable(element);
    if (!at || !at->expanded) return false;
    at->expanded = true;
    return true;
}

bool FakeAccessibilityTree::collapse(const platform::ElementRef& element) {
    FakeElement* at = readable(element);
    if (!at || !at->expanded) return false;
    at->expanded = false;
    return true;
}

}  // namespace fakes
