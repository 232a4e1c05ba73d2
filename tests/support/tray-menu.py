#!/usr/bin/python3
"""What a StatusNotifier panel sends a tray item on the session bus, for the tests: "choose SERVICE
LABEL" sends the item's menu (com.canonical.dbusmenu) the "clicked" event of the entry LABEL, as a
click on it in the panel's menu does; "activate SERVICE" sends Activate, as a left click on the icon
does. SERVICE is the item's bus name, as the tray host was given it. Ends with status 1, saying
why, where the item or the entry is not there or does not answer within ten seconds."""
import sys

from gi.repository import Gio, GLib

ITEM_PATH = "/StatusNotifierItem"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
TIMEOUT_MS = 10000


def call(connection, service, path, interface, method, parameters):
    return connection.call_sync(service, path, interface, method, parameters, None,
                                Gio.DBusCallFlags.NONE, TIMEOUT_MS, None)


def entry_id(layout, label):
    """The id of the entry that reads LABEL (mnemonics aside) in a GetLayout tree, or None."""
    identifier, properties, children = layout
    if properties.get("label", "").replace("_", "").replace("&", "") == label:
        return identifier
    for child in children:
        found = entry_id(child, label)
        if found is not None:
            return found
    return None


def main():
    command, service = sys.argv[1], sys.argv[2]
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    if command == "activate":
        call(connection, service, ITEM_PATH, ITEM, "Activate", GLib.Variant("(ii)", (0, 0)))
        return 0
    label = sys.argv[3]
    menu = call(connection, service, ITEM_PATH, "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", (ITEM, "Menu"))).unpack()[0]
    _, layout = call(connection, service, menu, MENU, "GetLayout",
                     GLib.Variant("(iias)", (0, -1, []))).unpack()
    identifier = entry_id(layout, label)
    if identifier is None:
        print("the tray menu has no entry", label, file=sys.stderr)
        return 1
    call(connection, service, menu, MENU, "Event",
         GLib.Variant("(isvu)", (identifier, "clicked", GLib.Variant("i", 0), 0)))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except GLib.Error as error:
        print(error.message, file=sys.stderr)
        sys.exit(1)
