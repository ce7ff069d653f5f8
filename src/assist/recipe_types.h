#pragma once
// The two small languages EMR Assist speaks with the service: the model's actions and the
// steps of a recipe, each step anchored to a control by its label rather than its position.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tavo::assist {

enum class KeyName : std::uint8_t { Enter, Tab, Escape, Backspace };

// The kind of control a step was recorded on. Not the fill's control kind: Assist sorts the
// EMR's controls by its own table.
enum class ControlKind : std::uint8_t { Text, Select, Button, Other };

// "text", "select", "button", "other"; "Enter", "Tab", "Escape", "Backspace".
const char* control_kind_text(ControlKind kind);
const char* key_name_text(KeyName key);

namespace action {
struct Click {
    std::int64_t x = 0;  // screenshot pixels
    std::int64_t y = 0;
    std::optional<std::string> why;
    bool operator==(const Click&) const = default;
};
struct Type {
    std::string placeholder;
    std::optional<std::string> why;
    bool operator==(const Type&) const = default;
};
struct Select {
    std::string placeholder;
    std::optional<std::string> why;
    bool operator==(const Select&) const = default;
};
struct Key {
    KeyName name = KeyName::Enter;
    bool operator==(const Key&) const = default;
};
struct Scroll {
    std::int64_t dy = 0;
    bool operator==(const Scroll&) const = default;
};
struct Done {
    std::optional<std::string> why;
    bool operator==(const Done&) const = default;
};
struct Fail {
    std::string why;
    bool operator==(const Fail&) const = default;
};
}  // namespace action

using Action = std::variant<action::Click, action::Type, action::Select, action::Key, action::Scroll, action::Done,
                            action::Fail>;

namespace step {
// What a click, type or select step remembers of its control.
struct Anchored {
    std::string label;
    std::optional<ControlKind> kind;
    std::optional<std::string> container;
    std::optional<std::uint32_t> index;
    bool operator==(const Anchored&) const = default;
};
struct Click : Anchored {
    std::pair<double, double> rel{0.5, 0.5};  // the point inside the control's box, fractions 0 to 1
    bool operator==(const Click&) const = default;
};
struct Type : Anchored {
    std::string placeholder;
    bool operator==(const Type&) const = default;
};
struct Select : Anchored {
    std::string placeholder;
    bool operator==(const Select&) const = default;
};
struct Key {
    KeyName name = KeyName::Enter;
    bool operator==(const Key&) const = default;
};
struct Scroll {
    std::int64_t dy = 0;
    bool operator==(const Scroll&) const = default;
};
}  // namespace step

using RecipeStep = std::variant<step::Click, step::Type, step::Select, step::Key, step::Scroll>;

struct Recipe {
    std::string emr;
    std::optional<std::string> emrVersion;
    std::string flow;
    std::vector<RecipeStep> steps;
    std::optional<std::string> recordedFrom;
    bool operator==(const Recipe&) const = default;
};

}  // namespace tavo::assist
