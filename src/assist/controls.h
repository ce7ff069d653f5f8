#pragma once
// The EMR's controls as EMR Assist sees them through the accessibility tree: the control under
// a point, the one with the keyboard focus, and every control of the window with a given name,
// as `ElementInfo` records; and a recipe step's control found again by its anchor. Each
// operation fails softly (none, an empty list or false) when the tree does. Called from the
// pass's thread; the tree's requests run on the accessibility service thread.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assist/recipe_types.h"
#include "emr/window_rect.h"
#include "platform/accessibility_tree.h"
#include "shell/app.h"

namespace tavo::assist {

struct AssistSession;

struct ElementInfo {
    std::string name;  // trimmed
    std::optional<std::string> container;
    WindowRect rect;
    ControlKind kind = ControlKind::Other;
    bool operator==(const ElementInfo&) const = default;
};

struct Anchor {
    std::string label;
    std::optional<std::string> container;
    std::optional<std::uint32_t> index;
    std::optional<ControlKind> kind;
    bool operator==(const Anchor&) const = default;
};

ControlKind control_kind_of(platform::ElementRole role);

std::optional<ElementInfo> focused_element_info(const App& app);
// Only a control of process `pid`; kind other when the point holds no text box, drop-down or
// button (nor does one of its three nearest ancestors).
std::optional<ElementInfo> element_at_point(const App& app, double x, double y, std::uint32_t pid);
// None when the tree cannot be searched.
std::optional<std::vector<ElementInfo>> find_elements_by_name(const App& app, const WindowRect& window_rect,
                                                              platform::WindowId window, const std::string& name);
std::optional<ElementInfo> element_info(const App& app, const platform::ElementRef& element, ControlKind kind);
// The first named window, pane, group or custom control above it, cut to 120 characters.
std::optional<std::string> element_container(const App& app, const platform::ElementRef& element);
std::optional<std::string> element_label(const App& app, const std::optional<std::string>& given,
                                         const platform::ElementRef& element);
std::optional<std::string> text_child_name(const App& app, const platform::ElementRef& element);
// Untrimmed.
std::optional<std::string> focused_value_text(const App& app);
bool is_list_open(const App& app);

std::optional<Anchor> step_anchor(const RecipeStep& step);
std::optional<ElementInfo> match_anchor(const std::vector<ElementInfo>& elements, const Anchor& anchor);
std::optional<std::uint32_t> anchor_index(const AssistSession& session, const ElementInfo& element);
std::pair<double, double> relative_point(const WindowRect& rect, double x, double y);
std::pair<double, double> point_in_element(const WindowRect& rect, double fx, double fy);

}  // namespace tavo::assist
