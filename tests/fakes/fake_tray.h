#pragma once
// A notification area that records the icons and menus it is given, and plays in the
// clicks a user would make.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/tray.h"

namespace fakes {

class FakeTray : public platform::SystemTray {
public:
    struct Icon {
        std::string tooltip;  // as given when the icon was first shown
        std::vector<unsigned char> png;
        bool menu_on_left_click = false;
        std::uint64_t menu_id = 0;
        platform::MenuModel menu;
        int shows = 0;
    };

    // Whether the desktop has a notification area, and an error for show_icon to give.
    bool has_tray = true;
    std::optional<std::string> refuse_show;

    bool available() override {
        note_thread();
        return has_tray;
    }

    std::expected<void, std::string> show_icon(const platform::TrayIconSpec& spec,
                                               platform::TrayHandlers handlers) override {
        note_thread();
        if (refuse_show) return std::unexpected(*refuse_show);
        std::lock_guard lock(mutex_);
        auto [it, fresh] = icons_.try_emplace(spec.id);
        Icon& icon = it->second;
        if (fresh) {
            icon.tooltip = spec.tooltip;
            icon.png.assign(spec.png.begin(), spec.png.end());
            icon.menu_on_left_click = spec.menu_on_left_click;
        }
        icon.menu_id = spec.menu_id;
        icon.menu = spec.menu;
        ++icon.shows;
        handlers_ = std::move(handlers);
        return {};
    }

    std::expected<void, std::string> set_menu(const std::string& icon_id, std::uint64_t menu_id,
                                              const platform::MenuModel& menu) override {
        note_thread();
        std::lock_guard lock(mutex_);
        auto it = icons_.find(icon_id);
        if (it == icons_.end()) return std::unexpected("no tray icon `" + icon_id + "`");
        it->second.menu_id = menu_id;
        it->second.menu = menu;
        ++menu_sets_;
        return {};
    }

    std::expected<void, std::string> set_checked(const std::string& icon_id, std::uint64_t menu_id,
                                                 const std::string& item_id, bool checked) override {
        note_thread();
        std::lock_guard lock(mutex_);
        auto it = icons_.find(icon_id);
        if (it == icons_.end()) return std::unexpected("no tray icon `" + icon_id + "`");
        if (it->second.menu_id != menu_id) return std::unexpected("that menu was replaced");
        platform::MenuEntry* entry = find(it->second.menu, item_id);
        if (!entry || entry->kind != platform::MenuEntry::Kind::Check) return std::unexpected("no check item " + item_id);
        entry->checked = checked;
        ++check_sets_;
        return {};
    }

    std::optional<Icon> icon(const std::string& id) const {
        std::lock_guard lock(mutex_);
        auto it = icons_.find(id);
        if (it == icons_.end()) return std::nullopt;
        return it->second;
    }
    // The entry with this id in the icon's current menu, submenus included.
    std::optional<platform::MenuEntry> entry(const std::string& icon_id, const std::string& item_id) {
        std::lock_guard lock(mutex_);
        auto it = icons_.find(icon_id);
        if (it == icons_.end()) return std::nullopt;
        platform::MenuEntry* found = find(it->second.menu, item_id);
        if (!found) return std::nullopt;
        return *found;
    }
    int menu_sets() const {
        std::lock_guard lock(mutex_);
        return menu_sets_;
    }
    int check_sets() const {
        std::lock_guard lock(mutex_);
        return check_sets_;
    }

    // The user chooses a menu item or acts on the icon; false when no handler is installed.
    bool choose(const std::string& item_id) {
        auto handler = handlers().on_menu;
        if (!handler) return false;
        handler(item_id);
        return true;
    }
    bool act(const platform::TrayIconEvent& event) {
        auto handler = handlers().on_icon;
        if (!handler) return false;
        handler(event);
        return true;
    }

    std::atomic<int> calls_off_main{0};

private:
    static platform::MenuEntry* find(platform::MenuModel& menu, const std::string& id) {
        for (auto& entry : menu) {
            if (!id.empty() && entry.id == id) return &entry;
            if (auto* inner = find(entry.children, id)) return inner;
        }
        return nullptr;
    }
    platform::TrayHandlers handlers() const {
        std::lock_guard lock(mutex_);
        return handlers_;
    }
    void note_thread() {
        if (std::this_thread::get_id() != main_) ++calls_off_main;
    }

    std::thread::id main_ = std::this_thread::get_id();
    mutable std::mutex mutex_;
    std::map<std::string, Icon> icons_;
    platform::TrayHandlers handlers_;
    int menu_sets_ = 0;
    int check_sets_ = 0;
};

}  // namespace fakes
