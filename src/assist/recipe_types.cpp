/*
 * Maps control kinds and key names to their fixed texts.
 */
#include "assist/recipe_types.h"

namespace tavo::assist {

const char* control_kind_text(ControlKind kind) {
    switch (kind) {
        case ControlKind::Text: return "text";
        case ControlKind::Select: return "select";
        case ControlKind::Button: return "button";
        case ControlKind::Other: return "other";
    }
    // Reached only by a value outside the enumerators; without a default in the switch, compilers
    // can warn when a new one is not handled.
    return "other";
}

const char* key_name_text(KeyName key) {
    switch (key) {
        case KeyName::Enter: return "Enter";
        case KeyName::Tab: return "Tab";
        case KeyName::Escape: return "Escape";
        case KeyName::Backspace: return "Backspace";
    }
    return "Enter";
}

}  // namespace tavo::assist
