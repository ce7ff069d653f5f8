#include "platform/qt/qt_tray.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <functional>

#include "platform/qt/qt_framework.h"

namespace platform::qt {
namespace {

// The mark a check action shows, as the program last set it.
constexpr const char* mark_property = "tavoMark";

}  // namespace

SystemTray& QtFramework::tray() {
    // Lives as long as the process; the icon leaves the notification area when it ends.
    static auto* tray = new QtTray();
    return *tray;
}

QString plain_menu_text(const std::string& label) {
    return QString::fromStdString(label).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

bool QtTray::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

std::expected<void, std::string> QtTray::check_icon(const std::string& icon_id) const {
    if (!icon_ || icon_id != icon_id_) return std::unexpected("no tray icon `" + icon_id + "`");
    return {};
}

std::expected<void, std::string> QtTray::show_icon(const TrayIconSpec& spec, TrayHandlers handlers) {
    if (icon_ && spec.id != icon_id_) return std::unexpected("only one tray icon is supported");
    if (!icon_) {
        QImage image = QImage::fromData(spec.png.data(), static_cast<int>(spec.png.size()), "PNG");
        if (image.isNull()) return std::unexpected("the tray picture could not be read");
        if (!context_) context_ = std::make_unique<QObject>();
        icon_ = new QSystemTrayIcon(QIcon(QPixmap::fromImage(image)), context_.get());
        icon_id_ = spec.id;
        icon_->setToolTip(QString::fromStdString(spec.tooltip));
        // Qt opens the context menu on the right button only, as the program wants it.
        QObject::connect(icon_, &QSystemTrayIcon::activated, context_.get(),
                         [this](QSystemTrayIcon::ActivationReason reason) { on_icon_activated(reason); });
    }
    handlers_ = std::move(handlers);
    install(spec.menu_id, spec.menu);
    icon_->show();
    return {};
}

std::expected<void, std::string> QtTray::set_menu(const std::string& icon_id, std::uint64_t menu_id,
                                                  const MenuModel& menu) {
    if (auto known = check_icon(icon_id); !known) return known;
    install(menu_id, menu);
    return {};
}

std::expected<void, std::string> QtTray::set_checked(const std::string& icon_id, std::uint64_t menu_id,
                                                     const std::string& item_id, bool checked) {
    if (auto known = check_icon(icon_id); !known) return known;
    // A menu waiting for the open one to close takes the mark in its model.
    if (pending_ && pending_->first == menu_id) {
        std::function<bool(MenuModel&)> mark = [&](MenuModel& entries) {
            for (MenuEntry& entry : entries) {
                if (entry.kind == MenuEntry::Kind::Check && entry.id == item_id) {
                    entry.checked = checked;
                    return true;
                }
                if (mark(entry.children)) return true;
            }
            return false;
        };
        if (mark(pending_->second)) return {};
        return std::unexpected("no check item " + item_id);
    }
    if (menu_id != menu_id_ || pending_) return std::unexpected("that menu was replaced");
    auto it = checks_.find(item_id);
    if (it == checks_.end()) return std::unexpected("no check item " + item_id);
    it->second->setProperty(mark_property, checked);
    it->second->setChecked(checked);
    return {};
}

std::expected<void, std::string> QtTray::set_tooltip(const std::string& icon_id, const std::string& text) {
    if (auto known = check_icon(icon_id); !known) return known;
    icon_->setToolTip(QString::fromStdString(text));
    return {};
}

void QtTray::fill_menu(QMenu* menu, const MenuModel& model, std::map<std::string, QAction*>& checks) {
    for (const MenuEntry& entry : model) {
        switch (entry.kind) {
            case MenuEntry::Kind::Separator:
                menu->addSeparator();
                break;
            case MenuEntry::Kind::Submenu: {
                QMenu* inner = menu->addMenu(plain_menu_text(entry.label));
                inner->menuAction()->setEnabled(entry.enabled);
                fill_menu(inner, entry.children, checks);
                break;
            }
            case MenuEntry::Kind::Item:
            case MenuEntry::Kind::Check: {
                QAction* action = menu->addAction(plain_menu_text(entry.label));
                action->setEnabled(entry.enabled);
                const bool check = entry.kind == MenuEntry::Kind::Check;
                if (check) {
                    action->setCheckable(true);
                    action->setChecked(entry.checked);
                    action->setProperty(mark_property, entry.checked);
                    if (!entry.id.empty()) checks[entry.id] = action;
                }
                QObject::connect(action, &QAction::triggered, context_.get(), [this, action, check, id = entry.id] {
                    // A checkable action has just toggled itself; the mark follows the
                    // program's state, which the command sets again when it changes.
                    if (check) action->setChecked(action->property(mark_property).toBool());
                    // Run the command once the menu's own event is over: it may replace
                    // this very menu.
                    QTimer::singleShot(0, context_.get(), [this, id] {
                        if (handlers_.on_menu) handlers_.on_menu(id);
                    });
                });
                break;
            }
        }
    }
}

QMenu* QtTray::build_menu(const MenuModel& model, std::map<std::string, QAction*>& checks) {
    auto* menu = new QMenu();
    fill_menu(menu, model, checks);
    return menu;
}

void QtTray::install(std::uint64_t menu_id, const MenuModel& model) {
    // Swapping an open menu would close it under the user's pointer: wait for it to close.
    if (menu_open_) {
        pending_.emplace(menu_id, model);
        return;
    }
    pending_.reset();
    std::map<std::string, QAction*> checks;
    QMenu* fresh = build_menu(model, checks);
    QObject::connect(fresh, &QMenu::aboutToShow, context_.get(), [this, fresh] {
        if (fresh == menu_) menu_open_ = true;
    });
    QObject::connect(fresh, &QMenu::aboutToHide, context_.get(), [this, fresh] {
        if (fresh != menu_) return;
        menu_open_ = false;
        if (!pending_) return;
        QTimer::singleShot(0, context_.get(), [this] {
            if (!pending_ || menu_open_) return;
            auto [id, next] = std::move(*pending_);
            pending_.reset();
            install(id, next);
        });
    });
    // The new menu goes on before the old one goes away, so the icon is never without one.
    icon_->setContextMenu(fresh);
    QPointer<QMenu> old = menu_;
    menu_ = fresh;
    menu_id_ = menu_id;
    checks_ = std::move(checks);
    if (old) old->deleteLater();
}

void QtTray::on_icon_activated(QSystemTrayIcon::ActivationReason reason) {
    using Event = TrayIconEvent;
    Event event;
    switch (reason) {
        // Qt reports a left click once, without its edges: on the press for an XEmbed tray,
        // on the host's Activate call for a StatusNotifierItem host.
        case QSystemTrayIcon::Trigger: event = {Event::Kind::Button, Event::Button::Left, Event::State::Click}; break;
        case QSystemTrayIcon::DoubleClick:
            event = {Event::Kind::DoubleClick, Event::Button::Left, Event::State::Click};
            break;
        case QSystemTrayIcon::MiddleClick:
            event = {Event::Kind::Button, Event::Button::Middle, Event::State::Click};
            break;
        case QSystemTrayIcon::Context: event = {Event::Kind::Button, Event::Button::Right, Event::State::Click}; break;
        default: return;
    }
    if (handlers_.on_icon) handlers_.on_icon(event);
}

}  // namespace platform::qt
