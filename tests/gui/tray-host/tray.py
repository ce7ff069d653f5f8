#!/usr/bin/python3
"""Acts on the tray item that a program registered with tray-host.py, as a panel would, and
prints what it read as one JSON value on standard output.

  tray.py items               the registered items ["bus-name/object-path", ...]
  tray.py tooltip             the item's tooltip {"title": ..., "text": ...}
  tray.py menu                the item's whole menu (com.canonical.dbusmenu GetLayout)
  tray.py event ID EVENT      sends Event(ID, EVENT) to the menu: clicked, opened, closed
  tray.py about-to-show ID    the call a panel makes before it opens a menu
  tray.py activate            the item's primary action (a left click on the icon)

Each menu entry is {"id", "label" (as sent), "text" (as a panel shows it: the "_" that marks
a mnemonic removed, "__" read as "_"), "type", "enabled", "visible", "toggleType",
"toggleState", "submenu", "children"}. Fails (status 1, reason on standard error) when no
item is registered or the item does not answer."""

import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
TIMEOUT_MS = 10000


def fail(text):
    print(f"tray.py: {text}", file=sys.stderr)
    sys.exit(1)


def call(bus, name, path, interface, method, args, reply_type, ended_ok=False):
    try:
        return bus.call_sync(name, path, interface, method, args,
                             GLib.VariantType.new(reply_type) if reply_type else None,
                             Gio.DBusCallFlags.NONE, TIMEOUT_MS, None)
    except GLib.Error as error:
        # A click that quits the program ends it before its empty reply: the event was taken.
        if ended_ok and Gio.DBusError.get_remote_error(error) == "org.freedesktop.DBus.Error.NoReply" \
                and "disconnected" in error.message:
            return None
        fail(f"{interface}.{method} on {name}{path}: {error.message}")


def get_property(bus, name, path, interface, prop):
    reply = call(bus, name, path, "org.freedesktop.DBus.Properties", "Get",
                 GLib.Variant("(ss)", (interface, prop)), "(v)")
    return reply.unpack()[0]


def items(bus):
    return list(get_property(bus, WATCHER_NAME, WATCHER_PATH, WATCHER_NAME, "RegisteredStatusNotifierItems"))


def the_item(bus):
    registered = items(bus)
    if not registered:
        fail("no tray item is registered with the tray host")
    item = registered[-1]
    slash = item.index("/")
    return item[:slash], item[slash:]


def panel_text(label):
    out, i = [], 0
    while i < len(label):
        if label[i] == "_" and i + 1 < len(label):
            if label[i + 1] == "_":
                out.append("_")
                i += 2
            else:
                i += 1  # a mnemonic mark: the character after it shows as itself
            continue
        out.append(label[i])
        i += 1
    return "".join(out)


def entry(node):
    ident, props, children = node
    label = props.get("label", "")
    kind = props.get("type", "standard")
    return {
        "id": ident,
        "label": label,
        "text": panel_text(label),
        "type": kind,
        "enabled": props.get("enabled", True),
        "visible": props.get("visible", True),
        "toggleType": props.get("toggle-type", ""),
        "toggleState": props.get("toggle-state", -1),
        "submenu": props.get("children-display", "") == "submenu",
        "children": [entry(child) for child in children],
    }


def menu_of(bus):
    name, path = the_item(bus)
    menu_path = get_property(bus, name, path, ITEM_INTERFACE, "Menu")
    return name, menu_path


def main(argv):
    if len(argv) < 2:
        fail(__doc__)
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    command = argv[1]
    if command == "items":
        result = items(bus)
    elif command == "tooltip":
        name, path = the_item(bus)
        _icon, _images, title, text = get_property(bus, name, path, ITEM_INTERFACE, "ToolTip")
        result = {"title": title, "text": text}
    elif command == "menu":
        name, menu_path = menu_of(bus)
        reply = call(bus, name, menu_path, MENU_INTERFACE, "GetLayout",
                     GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        _revision, layout = reply.unpack()
        result = entry(layout)["children"]
    elif command == "event" and len(argv) == 4:
        name, menu_path = menu_of(bus)
        call(bus, name, menu_path, MENU_INTERFACE, "Event",
             GLib.Variant("(isvu)", (int(argv[2]), argv[3], GLib.Variant("i", 0), 0)), None, ended_ok=True)
        result = {"sent": argv[3], "id": int(argv[2])}
    elif command == "about-to-show" and len(argv) == 3:
        name, menu_path = menu_of(bus)
        reply = call(bus, name, menu_path, MENU_INTERFACE, "AboutToShow", GLib.Variant("(i)", (int(argv[2]),)), "(b)")
        result = {"updateNeeded": reply.unpack()[0]}
    elif command == "activate":
        name, path = the_item(bus)
        call(bus, name, path, ITEM_INTERFACE, "Activate", GLib.Variant("(ii)", (0, 0)), None)
        result = {"activated": True}
    else:
        fail(__doc__)
    json.dump(result, sys.stdout, ensure_ascii=False)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main(sys.argv)
