#!/usr/bin/python3
"""Another application's copy with several types at once (xclip serves only one): takes the
CLIPBOARD selection and serves each TYPE=FILE pair given, the bytes of FILE under TYPE, until
another client takes the selection. Prints "owned" once it holds the selection and "lost" when
it lets go, then exits.

    clipboard-owner.py UTF8_STRING=/tmp/text image/png=/tmp/picture.png"""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def main(pairs):
    served = []
    for pair in pairs:
        name, sep, path = pair.partition("=")
        if not sep or not name or not path:
            sys.exit(f"clipboard-owner: expected TYPE=FILE, not {pair!r}")
        with open(path, "rb") as f:
            served.append((Gdk.Atom.intern(name, False), f.read()))
    if not served:
        sys.exit("clipboard-owner: nothing to serve")

    widget = Gtk.Invisible()
    for info, (atom, _) in enumerate(served):
        Gtk.selection_add_target(widget, Gdk.SELECTION_CLIPBOARD, atom, info)

    def give(_widget, selection, info, _time):
        atom, data = served[info]
        selection.set(atom, 8, data)

    def lost(_widget, _event):
        print("lost", flush=True)
        Gtk.main_quit()
        return True

    widget.connect("selection-get", give)
    widget.connect("selection-clear-event", lost)
    if not Gtk.selection_owner_set(widget, Gdk.SELECTION_CLIPBOARD, Gdk.CURRENT_TIME):
        sys.exit("clipboard-owner: could not take the clipboard")
    print("owned", flush=True)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, Gtk.main_quit)
    Gtk.main()


if __name__ == "__main__":
    main(sys.argv[1:])
