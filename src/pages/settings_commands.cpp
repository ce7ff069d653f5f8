// The settings page's commands: the state it draws, saving its record, the environment switch.
#include "pages/command_args.h"
#include "pages/command_bodies.h"
#include "pages/command_replies.h"
#include "pages/settings_merge.h"
#include "settings/apply.h"
#include "settings/settings_json.h"
#include "shell/app_state.h"
#include "shell/launch_actions.h"
#include "shell/main_window.h"

namespace tavo {

AppCommandReply get_state_command(const AppCommandCall& call) { return state_reply_json(build_state_reply(call.app)); }

AppCommandReply save_settings_command(const AppCommandCall& call) {
    CommandArgs args(call.command, call.args);
    auto page = args.record<Settings>("settings", read_settings);
    if (!page) return std::unexpected(page.error());
    const Settings current = state<AppState>(call.app).settings.get();
    if (auto applied = apply_settings(call.app, merge_page_settings(current, *page)); !applied)
        return std::unexpected(applied.error());
    return state_reply_json(build_state_reply(call.app));
}

AppCommandReply set_environment_command(const AppCommandCall& call) {
    CommandArgs args(call.command, call.args);
    auto environment = args.record<Environment>("environment", read_environment);
    if (!environment) return std::unexpected(environment.error());
    Settings settings = state<AppState>(call.app).settings.get();
    if (settings.environment == *environment) {
        navigate_main_home(call.app, LaunchAction::None);
        return null_reply();
    }
    settings.environment = *environment;
    if (auto applied = apply_settings(call.app, std::move(settings)); !applied) return std::unexpected(applied.error());
    return null_reply();
}

}  // namespace tavo
