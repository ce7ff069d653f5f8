#include "emr/approval.h"

#include <fmt/format.h>

#include <vector>

#include "emr/ascii_text.h"
#include "settings/apply.h"
#include "shell/app_state.h"
#include "shell/tray_menu.h"

namespace tavo {

std::string_view gate_result_name(GateResult result) {
    switch (result) {
        case GateResult::NoApproval: return "NoApproval";
        case GateResult::Allowed: return "Allowed";
        case GateResult::OtherApp: return "OtherApp";
        case GateResult::OtherHost: return "OtherHost";
    }
    return "NoApproval";
}

AccountInfo account_info_snapshot(const App& app) {
    if (auto* ptt = try_state<PttState>(app)) return ptt->account.get();
    return {};
}

std::optional<EmrApp> find_emr_approval(const std::vector<EmrApproval>& approvals, std::string_view account_id) {
    for (const EmrApproval& approval : approvals) {
        if (approval.account == account_id) return approval.application;
    }
    return std::nullopt;
}

std::optional<EmrApp> approved_emr_app(const App& app) {
    auto account = account_info_snapshot(app).account_id;
    if (!account) return std::nullopt;
    auto* shell = try_state<AppState>(app);
    if (!shell) return std::nullopt;
    const Settings settings = shell->settings.get();
    return find_emr_approval(settings.emr.approved, *account);
}

GateResult emr_gate(const std::optional<EmrApp>& approved, const EmrApp& identity) {
    if (!approved) return GateResult::NoApproval;
    if (!ascii_iequal(approved->app, identity.app)) return GateResult::OtherApp;
    if (!approved->host) return GateResult::Allowed;
    if (!identity.host) return GateResult::OtherHost;
    if (!ascii_iequal(*approved->host, *identity.host)) return GateResult::OtherHost;
    return GateResult::Allowed;
}

std::string emr_app_label(const EmrApp& app) {
    if (app.host) return fmt::format("{} · {}", app.name, *app.host);
    return app.name;
}

RefusalText emr_refusal_text(const EmrApp& approved, GateResult gate) {
    RefusalText text;
    text.title = fmt::format("Open your {} chart first", approved.name);
    if (gate == GateResult::OtherHost) {
        text.detail = fmt::format("{} is open on another site. Send to EMR reads only your EMR: {}. Nothing was read.",
                                  approved.name, emr_app_label(approved));
    } else {
        text.detail = fmt::format(
            "Send to EMR reads only your EMR: {}. Nothing was read. To use another app, choose Change EMR window in "
            "the tray menu.",
            emr_app_label(approved));
    }
    return text;
}

std::optional<bool> wait_for_decision(platform::OneShotReceiver<bool> receiver) {
    auto answer = receiver.wait_for(decision_wait);
    if (!answer) return std::nullopt;
    return *answer;
}

std::vector<EmrApproval> approvals_with(std::vector<EmrApproval> approvals, const std::string& account_id,
                                        const std::optional<EmrApp>& application) {
    std::erase_if(approvals, [&](const EmrApproval& entry) { return entry.account == account_id; });
    if (application) approvals.push_back({account_id, *application});
    return approvals;
}

void approve_emr_app(const App& app, const std::optional<EmrApp>& application) {
    auto account = account_info_snapshot(app).account_id;
    if (!account) return;
    auto* shell = try_state<AppState>(app);
    if (!shell) return;

    Settings settings = shell->settings.get();
    settings.emr.approved = approvals_with(std::move(settings.emr.approved), *account, application);
    // The apply step logs its own failures; an approval that could not be stored is asked again.
    (void)apply_settings(app, std::move(settings));
    refresh_tray_menu(app);
}

}  // namespace tavo
