#pragma once
// How a paste into another application ended.
#include <string>
#include <variant>

namespace tavo {

// Why a text was left on the clipboard for the user to paste by hand.
enum class CopyReason { FocusChanged, NoPermission, CannotReplace, KeysHeld, PasteFailed, NotPasted };

struct Pasted {
    bool replaceable = false;
    bool operator==(const Pasted&) const = default;
};
struct Replaced {
    bool operator==(const Replaced&) const = default;
};
struct Copied {
    CopyReason reason;
    bool operator==(const Copied&) const = default;
};

using PasteOutcome = std::variant<Pasted, Replaced, Copied>;

// The reason's name as log lines write it ("FocusChanged").
std::string copy_reason_text(CopyReason reason);

// The outcome as log lines write it: "Pasted { replaceable: false }", "Replaced",
// "Copied(FocusChanged)".
std::string paste_outcome_text(const PasteOutcome& outcome);

}  // namespace tavo
