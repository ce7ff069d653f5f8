#include "dictation/visit_paste.h"

#include <fmt/format.h>

#include "dictation/visit_cards.h"
#include "emr/clipboard_paste.h"
#include "emr/paste_outcome.h"
#include "shell/diag_log.h"

namespace tavo {

void paste_outcome_on_bar(const App& app, const std::string& note, std::optional<std::uint32_t>) {
    const CopyReason reason = copy_to_clipboard(app, note, CopyReason::NotPasted);
    diag_log(fmt::format("visit: note delivered: {}", paste_outcome_text(Copied{reason})));
    show_visit_card(app, {"pasted", "warn", "Note copied", "Click where it goes and press Ctrl+V.",
                          {"reviewVisit", "pasteNote"}});
}

}  // namespace tavo
