#pragma once
// Small, failure-tolerant operations on other applications' controls: which control has the
// focus or lies under a point, what a field holds, where a control is. Every operation answers
// none (or false, or an empty text) when the tree cannot be read, and none of them logs.
// They block while the other application answers, so they run on worker threads only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emr/window_rect.h"
#include "platform/accessibility_tree.h"
#include "shell/app.h"

namespace tavo {

using ElementRect = WindowRect;

// What a control under the pointer is, as far as filling is concerned.
struct ControlKind {
    enum class Kind : std::uint8_t { TextBox, Clickable, Unknown };
    Kind kind = Kind::Unknown;
    std::string type_name;  // the control type name of a Clickable
    bool operator==(const ControlKind&) const = default;
};

// The accessibility tree as this thread reaches it. One service serves every thread.
platform::AccessibilityTree& uia_client_for_thread(const App& app);

platform::ElementRef focused_element(const App& app);
// The point is rounded to whole pixels; a coordinate that is not a number is read as 0.
platform::ElementRef element_at_point(const App& app, double x, double y);
// None for an empty or inverted rectangle.
std::optional<ElementRect> element_rect(const App& app, const platform::ElementRef& element);
// The control's text and whether it is read-only; none when it holds no text or value.
std::optional<platform::ElementValue> value_pattern(const App& app, const platform::ElementRef& element);
std::optional<std::string> element_value_text(const App& app, const platform::ElementRef& element);
// The name as the control gives it, when it is not blank.
std::optional<std::string> element_name(const App& app, const platform::ElementRef& element);
bool same_element(const App& app, const platform::ElementRef& a, const platform::ElementRef& b);
// "Edit", "Document", "Button", "CheckBox", "RadioButton", "MenuItem", "Hyperlink", "TabItem",
// or the empty text for any other control.
std::string control_type_name(const App& app, const platform::ElementRef& element);
ControlKind control_kind_at(const App& app, double x, double y);
// The editable text box of process `pid` at the point: the element there or one of its first
// three ancestors, stopping at a clickable control.
platform::ElementRef text_box_at(const App& app, double x, double y, std::uint32_t pid);
platform::ElementRef find_first_descendant(const App& app, const platform::ElementRef& element,
                                           const platform::ElementQuery& query);
std::optional<std::vector<platform::ElementRef>> find_all_descendants(const App& app,
                                                                      const platform::ElementRef& element,
                                                                      const platform::ElementQuery& query);
// The control-view parent; none when there is none.
platform::ElementRef tree_parent(const App& app, const platform::ElementRef& element);

// One line describing the element for the log: "{type} id={} class={} name={} writable={} at {} fw={}",
// with identifiers scrubbed and the name reduced to its safe label.
std::string element_props(const App& app, const platform::ElementRef& element);
std::string kind_log_text(const ControlKind& kind);

}  // namespace tavo
