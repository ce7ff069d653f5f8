/*
 * Gathers what the tray menu shows from the program's shared states, has tray_menu_model lay it
 * out, and brings the icon up to date with it. Each build gets a fresh menu id that goes into the
 * handles of its three check items. refresh_tray_menu stores those handles first and then sets the
 * menu on the main thread, where a differing stored id makes it give up. update_tray_checks
 * changes only marks, using the stored handles.
 */
#include "shell/tray_menu.h"

#include <atomic>
#include <chrono>
#include <optional>

#include "dictation/ptt_key.h"
#include "dictation/ptt_state.h"
#include "emr/approval.h"
#include "shell/app_state.h"
#include "shell/web_app.h"

namespace tavo {
namespace {

constexpr std::chrono::milliseconds tray_call_deadline{2000};

// Every built menu gets a new id, so a check item of a replaced menu is told apart.
std::uint64_t next_menu_id() {
    // The first id is 1, which leaves 0, the default in TrayMenuItemHandle, for a handle that
    // belongs to no menu.
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1) + 1;
}

std::string web_app_host(Environment environment) {
    auto address = parse_web_address(web_app_origin(environment));
    // An origin that does not parse is shown whole, so the environment label still has something
    // in its brackets.
    return address ? address->host : std::string(web_app_origin(environment));
}

}  // namespace

bool has_last_dictation_result(const App& app) {
    auto* ptt = try_state<PttState>(app);
    return ptt && ptt->last_report_visit.get().has_value();
}

std::string tray_ptt_key_label(const App& app) {
    // The default hotkey stands in while there is no AppState yet, so the label can be asked for
    // early in start-up.
    std::string text = DictationSettings{}.hotkey;
    if (auto* shared = try_state<AppState>(app)) text = shared->settings.get().dictation.hotkey;
    return ptt_key_label(parse_ptt_key(text));
}

TrayMenuInputs tray_menu_inputs(const App& app) {
    TrayMenuInputs in;
    auto& shared = state<AppState>(app);
    in.settings = shared.settings.get();
    in.account = account_info_snapshot(app);
    if (auto* update = try_state<UpdateState>(app)) {
        auto pending = update->pending.lock();
        // Only the version is copied under the lock; the downloaded installer, held in the same
        // value, is left where it is.
        if (*pending) in.update_version = (*pending)->version;
    }
    if (auto notice = shared.hotkey_notice.get()) in.notice_title = notice->title;
    in.has_last_result = has_last_dictation_result(app);
    in.ptt_key_label = ptt_key_label(parse_ptt_key(in.settings.dictation.hotkey));
    in.production_host = web_app_host(Environment::Production);
    in.staging_host = web_app_host(Environment::Staging);
    return in;
}

TrayMenu build_tray_menu(const App& app) {
    TrayMenu menu;
    menu.id = next_menu_id();
    menu.model = tray_menu_model(tray_menu_inputs(app));
    menu.section_mode = {menu.id, std::string(section_mode_item)};
    menu.env_staging = {menu.id, std::string(env_staging_item)};
    menu.env_production = {menu.id, std::string(env_production_item)};
    return menu;
}

void refresh_tray_menu(const App& app) {
    auto* shared = try_state<AppState>(app);
    // This is tested before the build, because tray_menu_inputs takes AppState as given and does
    // no such test.
    if (!shared) return;
    TrayMenu menu = build_tray_menu(app);
    TrayIconHandle icon;
    {
        auto tray = shared->tray.lock();
        if (!*tray) return;
        (*tray)->section_mode_item = menu.section_mode;
        (*tray)->env_staging_item = menu.env_staging;
        (*tray)->env_production_item = menu.env_production;
        // The icon's handle is copied so that the lock ends with this block. The step below reads
        // the same record on the main thread, and holding the lock during the wait would block it.
        icon = (*tray)->icon;
    }
    App copy = app;
    platform::run_on_main_and_wait(app.fw(), tray_call_deadline,
                                   [copy, icon, id = menu.id, model = std::move(menu.model)] {
                                       // A menu built later has been stored meanwhile: it goes
                                       // on instead, never this older one after it.
                                       auto current = state<AppState>(copy).tray.get();
                                       // If menu 5 was stored and then menu 6, the step for 5
                                       // finds 6 here and leaves the icon alone, and the step for
                                       // 6 sets its menu.
                                       if (!current || current->section_mode_item.menu != id) return;
                                       (void)copy.fw().tray().set_menu(icon.id, id, model);
                                   });
}

void update_tray_checks(const App& app, Environment environment, bool section_mode) {
    auto* shared = try_state<AppState>(app);
    if (!shared) return;
    std::optional<TrayRecord> tray = shared->tray.get();
    if (!tray) return;
    platform::Framework* fw = app.framework;
    // Both environment items are written each time, since setting one mark does not clear the
    // other: for Staging they become true and false. The record is captured by value, so its
    // handles stay valid on the main thread.
    platform::run_on_main_and_wait(*fw, tray_call_deadline, [fw, record = *tray, environment, section_mode] {
        auto& system_tray = fw->tray();
        const std::string& icon = record.icon.id;
        (void)system_tray.set_checked(icon, record.section_mode_item.menu, record.section_mode_item.id, section_mode);
        (void)system_tray.set_checked(icon, record.env_staging_item.menu, record.env_staging_item.id,
                                      environment == Environment::Staging);
        (void)system_tray.set_checked(icon, record.env_production_item.menu, record.env_production_item.id,
                                      environment == Environment::Production);
    });
}

}  // namespace tavo
