#pragma once
// Other applications' accessibility trees: which control has the focus or lies under a point,
// what a field holds, where a control is. Every operation is failure-tolerant: an element
// that went away, an application that does not answer in time or a missing interface gives
// none, false or an empty list, and nothing is logged here.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace platform {

// An element of another application's tree. Only the tree that produced it can read it;
// dropping the last reference releases it, from any thread.
class AccessibleElement {
public:
    virtual ~AccessibleElement() = default;
};
using ElementRef = std::shared_ptr<AccessibleElement>;

// The control types the program tells apart; every other control is Other.
enum class ElementRole : std::uint8_t {
    Other,
    Edit,
    Document,
    Button,
    CheckBox,
    RadioButton,
    MenuItem,
    Hyperlink,
    TabItem,
    ComboBox,
    ListItem,
    TreeItem,
    TableCell,
    Label,   // static text
    Window,  // a frame, window or dialog, also one inside another
    Pane,    // a panel, scroll or split pane, viewport or filler
    Group,   // a grouping, section, form or landmark
    Custom,  // a control of unknown or extended type
};

// The text a control holds and whether the user may change it.
struct ElementValue {
    std::string text;
    bool read_only = true;
    bool operator==(const ElementValue&) const = default;
};

// What decides whether a control takes typed text: its states, the text interfaces it
// offers, and whether it is a single-line entry (or password entry) or a terminal.
struct EditTraits {
    bool editable = false;
    bool read_only = false;
    bool editable_text = false;
    bool text = false;
    bool entry = false;
    bool terminal = false;
    bool operator==(const EditTraits&) const = default;
};

// The descendants a search looks for: any of `roles` (every role when empty), with the
// automation id and the exact name when they are given.
struct ElementQuery {
    std::vector<ElementRole> roles;
    std::optional<std::string> automation_id;
    std::optional<std::string> name;
};

class AccessibilityTree {
public:
    virtual ~AccessibilityTree() = default;

    // The element of a top-level window, the one under a screen point, the focused one.
    virtual ElementRef element_of_window(WindowId window) = 0;
    virtual ElementRef element_at_point(std::int32_t x, std::int32_t y) = 0;
    virtual ElementRef focused_element() = 0;

    // Searches among the descendants, in tree order; none when the search itself failed.
    virtual ElementRef find_first(const ElementRef& root, const ElementQuery& query) = 0;
    virtual std::optional<std::vector<ElementRef>> find_all(const ElementRef& root,
                                                            const ElementQuery& query) = 0;
    // Walking the control view: containers without a role of their own are passed over.
    virtual ElementRef parent(const ElementRef& element) = 0;
    virtual std::vector<ElementRef> children(const ElementRef& element) = 0;
    virtual bool same_element(const ElementRef& a, const ElementRef& b) = 0;

    virtual ElementRole role(const ElementRef& element) = 0;
    // The toolkit's own role number and name, for descriptions of unknown controls.
    virtual std::optional<std::uint32_t> role_code(const ElementRef& element) = 0;
    virtual std::optional<std::string> name(const ElementRef& element) = 0;
    virtual std::optional<std::string> automation_id(const ElementRef& element) = 0;
    virtual std::optional<std::string> class_name(const ElementRef& element) = 0;
    virtual std::optional<std::string> framework_id(const ElementRef& element) = 0;
    virtual std::optional<std::uint32_t> process_id(const ElementRef& element) = 0;
    virtual std::optional<ScreenRect> rect(const ElementRef& element) = 0;
    // None when the control offers no text or value at all.
    virtual std::optional<ElementValue> value(const ElementRef& element) = 0;
    // None when its state set cannot be read; a tree that cannot tell says none.
    virtual std::optional<EditTraits> edit_traits(const ElementRef& /*element*/) { return std::nullopt; }
    // Whether the control is drawn on screen now (not scrolled away, hidden or in a closed menu).
    virtual std::optional<bool> showing(const ElementRef& element) = 0;

    // Expand and collapse: whether the request was taken; none when the control cannot do it.
    virtual std::optional<bool> expanded(const ElementRef& element) = 0;
    virtual bool expand(const ElementRef& element) = 0;
    virtual bool collapse(const ElementRef& element) = 0;
};

}  // namespace platform
