#pragma once
// The tray menu as a plain model: what it shows for given settings, account, approval,
// hotkey notice and update. No state is read here; build_tray_menu gathers it.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dictation/ptt_state.h"
#include "platform/tray.h"
#include "settings/settings.h"

namespace tavo {

inline constexpr std::string_view tray_icon_id = "tavo";
inline constexpr std::string_view tray_tooltip = "TAVO Desktop";

inline constexpr std::string_view section_mode_item = "section-mode";
inline constexpr std::string_view env_staging_item = "env-staging";
inline constexpr std::string_view env_production_item = "env-production";
inline constexpr std::string_view template_item_prefix = "ptt-tpl:";
inline constexpr std::string_view language_item_prefix = "ptt-lang:";

// Copies of everything the menu reads.
struct TrayMenuInputs {
    Settings settings;
    AccountInfo account;
    std::optional<std::string> update_version;  // a downloaded update
    std::optional<std::string> notice_title;    // the hotkey notice
    bool has_last_result = false;               // a dictated report or note to open
    std::string ptt_key_label;                  // "Right Ctrl", or a hotkey's label
    std::string production_host;
    std::string staging_host;
};

platform::MenuModel tray_menu_model(const TrayMenuInputs& inputs);

// The templates of `kind` and the others, each in list order.
std::pair<std::vector<TemplateRef>, std::vector<TemplateRef>> split_templates_by_kind(
    const std::vector<TemplateRef>& templates, DictationKind kind);

}  // namespace tavo
