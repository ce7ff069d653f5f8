#pragma once
// A scripted accessibility tree: elements with their properties, attached to windows.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/accessibility_tree.h"

namespace fakes {

struct FakeElement : platform::AccessibleElement {
    platform::ElementRole role = platform::ElementRole::Other;
    std::uint32_t role_code = 0;
    std::optional<std::string> name;
    std::optional<std::string> automation_id;
    std::optional<std::string> class_name;
    std::optional<std::string> framework_id;
    std::uint32_t pid = 0;
    std::optional<platform::ScreenRect> rect;
    std::optional<platform::ElementValue> value;
    // None: its state set cannot be read.
    std::optional<platform::EditTraits> edit;
    std::optional<bool> expanded;
    bool showing = true;
    // A structural container that the control view passes over.
    bool structural = false;

    std::weak_ptr<FakeElement> parent;
    std::vector<std::shared_ptr<FakeElement>> children;
};

using FakeElementPtr = std::shared_ptr<FakeElement>;

// A new element of `pid`; attach it with `adopt`.
inline FakeElementPtr fake_element(platform::ElementRole role, std::uint32_t pid,
                                   std::optional<platform::ScreenRect> rect = std::nullopt) {
    auto element = std::make_shared<FakeElement>();
    element->role = role;
    element->pid = pid;
    element->rect = rect;
    return element;
}

// Makes `child` the last child of `parent` and hands it back.
inline FakeElementPtr adopt(const FakeElementPtr& parent, FakeElementPtr child) {
    child->parent = parent;
    parent->children.push_back(child);
    return child;
}

class FakeAccessibilityTree : public platform::AccessibilityTree {
public:
    // The element of each window, in stacking order (top first) for point lookups.
    std::vector<std::pair<platform::WindowId, FakeElementPtr>> windows;
    FakeElementPtr focused;
    // Every operation fails, as when the tree cannot be reached at all.
    bool unreachable = false;
    // How many operations were asked for.
    int calls = 0;

    platform::ElementRef element_of_window(platform::WindowId window) override;
    platform::ElementRef element_at_point(std::int32_t x, std::int32_t y) override;
    platform::ElementRef focused_element() override;
    platform::ElementRef find_first(const platform::ElementRef& root, const platform::ElementQuery& query) override;
    std::optional<std::vector<platform::ElementRef>> find_all(const platform::ElementRef& root,
                                                              const platform::ElementQuery& query) override;
    platform::ElementRef parent(const platform::ElementRef& element) override;
    std::vector<platform::ElementRef> children(const platform::ElementRef& element) override;
    bool same_element(const platform::ElementRef& a, const platform::ElementRef& b) override;
    platform::ElementRole role(const platform::ElementRef& element) override;
    std::optional<std::uint32_t> role_code(const platform::ElementRef& element) override;
    std::optional<std::string> name(const platform::ElementRef& element) override;
    std::optional<std::string> automation_id(const platform::ElementRef& element) override;
    std::optional<std::string> class_name(const platform::ElementRef& element) override;
    std::optional<std::string> framework_id(const platform::ElementRef& element) override;
    std::optional<std::uint32_t> process_id(const platform::ElementRef& element) override;
    std::optional<platform::ScreenRect> rect(const platform::ElementRef& element) override;
    std::optional<platform::ElementValue> value(const platform::ElementRef& element) override;
    std::optional<platform::EditTraits> edit_traits(const platform::ElementRef& element) override;
    std::optional<bool> showing(const platform::ElementRef& element) override;
    std::optional<bool> expanded(const platform::ElementRef& element) override;
    bool expand(const platform::ElementRef& element) override;
    bool collapse(const platform::ElementRef& element) override;

private:
    // The element when this tree can read it now, else null.
    FakeElement* readable(const platform::ElementRef& element);
};

}  // namespace fakes
