#pragma once
// The clinician's approved EMR application, per signed-in account, and the check of a window
// against it before anything of the window is read.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictation/ptt_state.h"
#include "platform/reply_slots.h"
#include "settings/settings.h"
#include "shell/app.h"

namespace tavo {

// The names appear in log lines.
enum class GateResult : std::uint8_t { NoApproval, Allowed, OtherApp, OtherHost };
std::string_view gate_result_name(GateResult result);

struct RefusalText {
    std::string title;
    std::string detail;
    bool operator==(const RefusalText&) const = default;
};

// A copy of what the page engine last reported about the account; empty before dictation's
// state exists.
AccountInfo account_info_snapshot(const App& app);
// The application approved for the signed-in account; none without an account id or an entry.
std::optional<EmrApp> approved_emr_app(const App& app);
// The application of the first entry whose account equals the id byte for byte.
std::optional<EmrApp> find_emr_approval(const std::vector<EmrApproval>& approvals, std::string_view account_id);

GateResult emr_gate(const std::optional<EmrApp>& approved, const EmrApp& identity);
RefusalText emr_refusal_text(const EmrApp& approved, GateResult gate);
// "{name} · {host}", or the name alone without a host.
std::string emr_app_label(const EmrApp& app);

inline constexpr std::chrono::seconds decision_wait{120};
// The clinician's yes or no; none after 120 s or when the question was dropped, which every
// caller takes as no.
std::optional<bool> wait_for_decision(platform::OneShotReceiver<bool> receiver);

// The list without the account's entries (the others keep their order) and, when an application
// is given, with its new entry at the end.
std::vector<EmrApproval> approvals_with(std::vector<EmrApproval> approvals, const std::string& account_id,
                                        const std::optional<EmrApp>& application);

// Stores the approval of the signed-in account (replacing an earlier one), or with none
// forgets it; nothing happens without an account id.
void approve_emr_app(const App& app, const std::optional<EmrApp>& application);

}  // namespace tavo
