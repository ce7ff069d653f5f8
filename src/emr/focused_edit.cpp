/*
 * Hands out the focused element only if its reported traits say it accepts typed text; otherwise,
 * also when nothing has the focus, the caller gets a null reference.
 */
#include "emr/focused_edit.h"

#include "emr/ui_automation.h"

namespace tavo {

bool takes_typed_text(const std::optional<platform::EditTraits>& traits) {
    if (!traits || traits->terminal) return false;
    if (!traits->editable || traits->read_only) return false;
    return traits->editable_text || traits->text || traits->entry;
}

platform::ElementRef focused_edit(const App& app) {
    platform::ElementRef element = focused_element(app);
    if (!element) return nullptr;
    if (!takes_typed_text(uia_client_for_thread(app).edit_traits(element))) return nullptr;
    return element;
}

}  // namespace tavo
