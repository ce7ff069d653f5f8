#pragma once
// The notification-area icon as a capability of the Framework port: one icon per id, its
// native menu described by a plain menu model, and the clicks on both coming back on the
// main thread.
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// One entry of a native menu. Labels are plain text, shown as written: no character
// selects a keyboard accelerator. A tab separates an item's text from a hotkey text that
// the menu shows right-aligned.
struct MenuEntry {
    enum class Kind : std::uint8_t { Item, Check, Separator, Submenu };
    Kind kind = Kind::Item;
    std::string id;  // reported when chosen; may be empty for separators and submenus
    std::string label;
    bool enabled = true;
    bool checked = false;             // Check only
    std::vector<MenuEntry> children;  // Submenu only
    bool operator==(const MenuEntry&) const = default;
};

using MenuModel = std::vector<MenuEntry>;

// What happened on the icon itself.
struct TrayIconEvent {
    enum class Kind : std::uint8_t { Button, DoubleClick, Enter, Move, Leave };
    enum class Button : std::uint8_t { Left, Right, Middle };
    // Down and Up are the two edges of a press; Click is a whole click that the desktop
    // reports once without saying which edge it came from.
    enum class State : std::uint8_t { Down, Up, Click };
    Kind kind = Kind::Button;
    Button button = Button::Left;
    State state = State::Up;
    bool operator==(const TrayIconEvent&) const = default;
};

struct TrayHandlers {
    // The id of the chosen item. Called after the menu has closed, never from inside it.
    std::function<void(const std::string& item_id)> on_menu;
    std::function<void(const TrayIconEvent& event)> on_icon;
};

struct TrayIconSpec {
    std::string id;
    std::span<const unsigned char> png;  // copied; only needed during the call
    std::string tooltip;
    std::uint64_t menu_id = 0;  // names this menu for later check marks
    MenuModel menu;
    bool menu_on_left_click = false;
};

class SystemTray {
public:
    virtual ~SystemTray() = default;

    // Whether the desktop shows tray icons at all. Main thread only.
    virtual bool available() = 0;

    // Shows the icon with its menu. An icon of this id lives until the program ends: showing
    // it again keeps the icon and its tooltip and replaces only the menu and the handlers.
    // The error says why the picture or the icon could not be used. Main thread only.
    virtual std::expected<void, std::string> show_icon(const TrayIconSpec& spec, TrayHandlers handlers) = 0;

    // Replaces the icon's menu by the menu `menu_id`. While the old menu is open the swap
    // waits until it closes. Main thread only.
    virtual std::expected<void, std::string> set_menu(const std::string& icon_id, std::uint64_t menu_id,
                                                      const MenuModel& menu) = 0;

    // Sets the mark of the check item `item_id` of menu `menu_id`; an error when that menu is
    // no longer the icon's or has no such item. A click never changes a mark by itself: only
    // this call does. Main thread only.
    virtual std::expected<void, std::string> set_checked(const std::string& icon_id, std::uint64_t menu_id,
                                                         const std::string& item_id, bool checked) = 0;
};

}  // namespace platform
