#pragma once
// Other applications' accessibility trees through AT-SPI2. Every request runs on the AT-SPI
// service thread with a deadline; the main thread never waits for it, and this program's own
// process is never asked (the main thread serves our own tree, so asking it would deadlock).
#include "platform/accessibility_tree.h"
#include "platform/framework.h"
#include "platform/windows.h"

namespace platform::x11 {

class AtspiTree final : public AccessibilityTree {
public:
    // `framework` tells the main thread apart; without one (the command-line check) every thread may wait.
    AtspiTree(Framework* framework, Windows& windows, Processes& processes);

    ElementRef element_of_window(WindowId window) override;
    ElementRef element_at_point(std::int32_t x, std::int32_t y) override;
    ElementRef focused_element() override;
    ElementRef find_first(const ElementRef& root, const ElementQuery& query) override;
    std::optional<std::vector<ElementRef>> find_all(const ElementRef& root, const ElementQuery& query) override;
    ElementRef parent(const ElementRef& element) override;
    std::vector<ElementRef> children(const ElementRef& element) override;
    bool same_element(const ElementRef& a, const ElementRef& b) override;
    ElementRole role(const ElementRef& element) override;
    std::optional<std::uint32_t> role_code(const ElementRef& element) override;
    std::optional<std::string> name(const ElementRef& element) override;
    std::optional<std::string> automation_id(const ElementRef& element) override;
    std::optional<std::string> class_name(const ElementRef& element) override;
    std::optional<std::string> framework_id(const ElementRef& element) override;
    std::optional<std::uint32_t> process_id(const ElementRef& element) override;
    std::optional<ScreenRect> rect(const ElementRef& element) override;
    std::optional<ElementValue> value(const ElementRef& element) override;
    std::optional<EditTraits> edit_traits(const ElementRef& element) override;
    std::optional<bool> showing(const ElementRef& element) override;
    std::optional<bool> expanded(const ElementRef& element) override;
    bool expand(const ElementRef& element) override;
    bool collapse(const ElementRef& element) override;

private:
    struct Target {
        WindowId window = 0;
        WindowAttributes attributes;
    };
    // Whether this thread may wait for the service.
    bool may_wait() const;
    // A window of another process, as the element lookups need it.
    std::optional<Target> foreign_window(WindowId window);
    std::optional<Target> window_at(std::int32_t x, std::int32_t y);
    bool expand_or_collapse(const ElementRef& element, bool expand);

    Framework* framework_;
    Windows& windows_;
    std::uint32_t own_pid_;
};

}  // namespace platform::x11
