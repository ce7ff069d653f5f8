#pragma once
// The tray on Qt: one QSystemTrayIcon for the life of the program (recreating it would drop
// its tooltip and, with a StatusNotifierItem host, register a new item), whose QMenu is built
// from the menu model and swapped whole.
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/tray.h"

namespace platform::qt {

class QtTray final : public SystemTray {
public:
    bool available() override;
    std::expected<void, std::string> show_icon(const TrayIconSpec& spec, TrayHandlers handlers) override;
    std::expected<void, std::string> set_menu(const std::string& icon_id, std::uint64_t menu_id,
                                              const MenuModel& menu) override;
    std::expected<void, std::string> set_checked(const std::string& icon_id, std::uint64_t menu_id,
                                                 const std::string& item_id, bool checked) override;

    // The body of Framework::set_tray_tooltip. Main thread only.
    std::expected<void, std::string> set_tooltip(const std::string& icon_id, const std::string& text);

private:
    std::expected<void, std::string> check_icon(const std::string& icon_id) const;
    // Builds a parentless menu; its check actions go into `checks`.
    QMenu* build_menu(const MenuModel& model, std::map<std::string, QAction*>& checks);
    void fill_menu(QMenu* menu, const MenuModel& model, std::map<std::string, QAction*>& checks);
    void install(std::uint64_t menu_id, const MenuModel& model);
    void on_icon_activated(QSystemTrayIcon::ActivationReason reason);

    std::unique_ptr<QObject> context_;  // receiver of every connection; made on the main thread
    QSystemTrayIcon* icon_ = nullptr;
    std::string icon_id_;
    QPointer<QMenu> menu_;
    std::uint64_t menu_id_ = 0;
    std::map<std::string, QAction*> checks_;
    bool menu_open_ = false;
    std::optional<std::pair<std::uint64_t, MenuModel>> pending_;
    TrayHandlers handlers_;
};

// Labels are plain text, but QAction reads "&" as the accelerator mark: doubled, it shows
// as itself.
QString plain_menu_text(const std::string& label);

}  // namespace platform::qt
