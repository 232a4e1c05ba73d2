#!/usr/bin/python3
"""A StatusNotifierItem host as a desktop's panel provides one (org.kde.StatusNotifierWatcher on
the session bus): it accepts tray items and prints "registered SERVICE" for each, until it is
stopped. Prints "ready" once the name is owned.

As a slow or chatty host, for the tests of a tray host that keeps its tray icons waiting:
--get-delay SECONDS answers each property question that late (while still serving the bus), and
--signal-every SECONDS signals StatusNotifierHostRegistered that often. A caller that asks again
with two questions unanswered is printed as "overlapping SENDER"."""
import argparse
import sys

from gi.repository import Gio, GLib

INTERFACE = """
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
  </interface>
</node>
"""
PATH = "/StatusNotifierWatcher"
items = []


def method_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "RegisterStatusNotifierItem":
        service = parameters.unpack()[0]
        # An item may name only its object path; then its service is the caller's bus name.
        if service.startswith("/"):
            service = sender
        items.append(service)
        print("registered", service, flush=True)
        connection.emit_signal(None, path, interface, "StatusNotifierItemRegistered",
                               GLib.Variant("(s)", (service,)))
    invocation.return_value(None)


def get_property(connection, sender, path, interface, name):
    return {
        "RegisteredStatusNotifierItems": GLib.Variant("as", items),
        "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
        "ProtocolVersion": GLib.Variant("i", 0),
    }[name]


def late_property_answers(delay):
    """A method handler that also takes the property questions (GDBus hands them to it where no
    property handler is given) and answers each after DELAY seconds."""
    waiting = {}

    def handle(connection, sender, path, interface, method, parameters, invocation):
        if interface != "org.freedesktop.DBus.Properties":
            method_call(connection, sender, path, interface, method, parameters, invocation)
            return
        if method == "Get":
            name = parameters.unpack()[1]
            reply = GLib.Variant("(v)", (get_property(connection, sender, path, interface, name),))
        else:
            reply = None
        print("asked", method, flush=True)
        waiting[sender] = waiting.get(sender, 0) + 1
        # Qt asks once by itself on the same connection, beside the question of the program's own.
        if waiting[sender] > 2:
            print("overlapping", sender, flush=True)

        def answer():
            waiting[sender] -= 1
            if reply is None:
                invocation.return_dbus_error("org.freedesktop.DBus.Error.NotSupported", method)
            else:
                invocation.return_value(reply)
            return GLib.SOURCE_REMOVE

        GLib.timeout_add(int(delay * 1000), answer)

    return handle


def main():
    options = argparse.ArgumentParser(description=__doc__)
    options.add_argument("--get-delay", type=float)
    options.add_argument("--signal-every", type=float)
    arguments = options.parse_args()
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    if arguments.get_delay is None:
        connection.register_object(PATH, node.interfaces[0], method_call, get_property, None)
    else:
        connection.register_object(PATH, node.interfaces[0],
                                   late_property_answers(arguments.get_delay), None, None)
    if arguments.signal_every is not None:
        def signal():
            connection.emit_signal(None, PATH, "org.kde.StatusNotifierWatcher",
                                   "StatusNotifierHostRegistered", None)
            return GLib.SOURCE_CONTINUE

        GLib.timeout_add(int(arguments.signal_every * 1000), signal)
    loop = GLib.MainLoop()

    def acquired(*_):
        print("ready", flush=True)

    def lost(*_):
        print("cannot own org.kde.StatusNotifierWatcher", file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name_on_connection(connection, "org.kde.StatusNotifierWatcher",
                                   Gio.BusNameOwnerFlags.NONE, acquired, lost)
    loop.run()
    return 1


if __name__ == "__main__":
    sys.exit(main())
