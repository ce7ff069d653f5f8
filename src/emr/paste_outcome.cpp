/*
 * Turns paste outcomes and copy reasons into the fixed words that log lines use.
 */
#include "emr/paste_outcome.h"

namespace tavo {

std::string copy_reason_text(CopyReason reason) {
    switch (reason) {
        case CopyReason::FocusChanged: return "FocusChanged";
        case CopyReason::NoPermission: return "NoPermission";
        case CopyReason::CannotReplace: return "CannotReplace";
        case CopyReason::KeysHeld: return "KeysHeld";
        case CopyReason::PasteFailed: return "PasteFailed";
        case CopyReason::NotPasted: return "NotPasted";
    }
    // Reached only by a value outside the enum; the switch has no default, so compilers that check
    // enums can report a missing case.
    return "NotPasted";
}

std::string paste_outcome_text(const PasteOutcome& outcome) {
    if (const auto* pasted = std::get_if<Pasted>(&outcome))
        return std::string("Pasted { replaceable: ") + (pasted->replaceable ? "true" : "false") + " }";
    if (std::holds_alternative<Replaced>(outcome)) return "Replaced";
    // Pasted and Replaced are ruled out above, so std::get finds a Copied.
    return "Copied(" + copy_reason_text(std::get<Copied>(outcome).reason) + ")";
}

}  // namespace tavo
