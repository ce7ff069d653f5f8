#!/usr/bin/python3
"""The notification area of a GUI test session: a StatusNotifierItem watcher with one host
registered, on the session bus, as a desktop's panel runs them. Programs register their tray
items with it; tray.py then reads and drives those items over D-Bus as the panel would.

Start it before the program under test (Qt looks for the watcher once, when its first tray
icon is made) and wait until the bus name org.kde.StatusNotifierWatcher has an owner.
Registrations and departures are written to standard error."""

import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_PATH = "/StatusNotifierItem"

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""


def say(text):
    print(f"tray host: {text}", file=sys.stderr, flush=True)


class Watcher:
    def __init__(self, connection):
        self.connection = connection
        self.items = []  # "bus-name/object-path", in the order of registration
        self.watches = {}  # item -> name watch id
        self.hosts = set()
        info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        connection.register_object(WATCHER_PATH, info, self.on_call, self.on_get_property, None)

    def emit(self, signal, args=None):
        self.connection.emit_signal(None, WATCHER_PATH, WATCHER_NAME, signal, args)

    def on_call(self, connection, sender, path, interface, method, params, invocation):
        (value,) = params.unpack()
        if method == "RegisterStatusNotifierItem":
            # Either a bus name (the item at the usual path) or an object path of the caller.
            service, item_path = (sender, value) if value.startswith("/") else (value, ITEM_PATH)
            if not Gio.dbus_is_name(service):
                invocation.return_dbus_error("org.freedesktop.DBus.Error.InvalidArgs", f"not a bus name: {service}")
                return
            self.add_item(f"{service}{item_path}", service)
        elif method == "RegisterStatusNotifierHost":
            self.hosts.add(value)
            self.emit("StatusNotifierHostRegistered")
        invocation.return_value(None)

    def on_get_property(self, connection, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", self.items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", bool(self.hosts))
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    def add_item(self, item, service):
        if item in self.items:
            return
        self.items.append(item)
        say(f"item registered: {item}")
        self.emit("StatusNotifierItemRegistered", GLib.Variant("(s)", (item,)))
        self.watches[item] = Gio.bus_watch_name_on_connection(
            self.connection, service, Gio.BusNameWatcherFlags.NONE, None,
            lambda _c, _n, item=item: self.remove_item(item))

    def remove_item(self, item):
        if item not in self.items:
            return
        self.items.remove(item)
        Gio.bus_unwatch_name(self.watches.pop(item))
        say(f"item gone: {item}")
        self.emit("StatusNotifierItemUnregistered", GLib.Variant("(s)", (item,)))


def main():
    address = os.environ.get("DBUS_SESSION_BUS_ADDRESS")
    if not address:
        say("DBUS_SESSION_BUS_ADDRESS is not set")
        return 2
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    watcher = Watcher(connection)
    loop = GLib.MainLoop()
    host_name = f"org.kde.StatusNotifierHost-{os.getpid()}"

    def on_lost(_connection, name):
        say(f"could not own {name}")
        loop.quit()

    def on_watcher_owned(_connection, name):
        # The host is ours: the panel that shows the items.
        Gio.bus_own_name_on_connection(connection, host_name, Gio.BusNameOwnerFlags.NONE, None, None)
        watcher.hosts.add(host_name)
        watcher.emit("StatusNotifierHostRegistered")
        say(f"watching as {name}, host {host_name}")

    Gio.bus_own_name_on_connection(connection, WATCHER_NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                   on_watcher_owned, on_lost)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 2, loop.quit)
    loop.run()
    return 1 if not watcher.hosts else 0


if __name__ == "__main__":
    sys.exit(main())
