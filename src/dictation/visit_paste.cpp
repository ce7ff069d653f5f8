#include "dictation/visit_paste.h"

#include <fmt/format.h>

#include "dictation/visit_cards.h"
#include "emr/app_names.h"
#include "emr/focus_paste.h"
#include "emr/paste_clock.h"
#include "emr/paste_outcome.h"
#include "emr/window_info.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"

namespace tavo {

using namespace std::chrono_literals;

void paste_outcome_on_bar(const App& app, const std::string& note, std::optional<std::uint32_t> target_pid) {
    if (target_pid == 0) target_pid.reset();
    // The bar was just clicked: the focus goes back to the application first.
    if (target_pid && foreground_process_id(app) == app.desk().processes().own_process_id())
        paste_clock().sleep(180ms);
    const auto delay = std::chrono::milliseconds(state<AppState>(app).settings.get().restoreDelayMs);
    const PasteOutcome outcome = paste_into_focus(app, note, target_pid, delay).outcome;
    diag_log(fmt::format("visit: note delivered: {}", paste_outcome_text(outcome)));

    const std::string name = (target_pid ? front_app_name(app, *target_pid) : std::nullopt).value_or("the app");
    CardSpec card{"pasted", "ok", fmt::format("Pasted into {}", name), "", {"reviewVisit", "pasteNote"}};
    if (const auto* copied = std::get_if<Copied>(&outcome)) {
        card.tone = "warn";
        card.title = "Note copied";
        card.detail = copied->reason == CopyReason::NoPermission
                          ? "Allow Accessibility so TAVO can paste for you. For now, press Ctrl+V."
                          : "Click where it goes and press Ctrl+V.";
    }
    show_visit_card(app, card);
}

}  // namespace tavo
